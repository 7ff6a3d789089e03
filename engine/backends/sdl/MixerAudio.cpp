#include "engine/backends/sdl/MixerAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/Log.h"

namespace stage {

namespace {
constexpr const char* kTag = "MixerAudio";
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;
std::atomic<bool> g_taken{false};  // SDL_mixer has one device per process

std::chrono::steady_clock::duration span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

std::unique_ptr<AudioBackend> MixerAudio::tryCreate() {
    if (g_taken.exchange(true)) {
        STAGE_LOGW(kTag, "the audio device is already in use");
        return nullptr;
    }
    // SDL's subsystems start and stop on the thread that owns the window and the renderers: SDL keeps their
    // shared state (the event queue's locks among it) unguarded. Only the device, which can be slow to
    // answer, opens on the backend's thread.
    const bool up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!up) STAGE_LOGW(kTag, "no audio: %s", SDL_GetError());
    return std::unique_ptr<AudioBackend>(new MixerAudio(up));
}

MixerAudio::MixerAudio(bool subsystemUp) : subsystemUp_(subsystemUp), thread_([this] { run(); }) {}

MixerAudio::~MixerAudio() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    thread_.join();  // an open still under way finishes first
    if (device_ == Device::Open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
        if (music_) Mix_FreeMusic(music_);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_taken = false;
}

bool MixerAudio::openDevice() {
    if (!subsystemUp_) return false;
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) STAGE_LOGW(kTag, "no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        STAGE_LOGW(kTag, "cannot open the audio device: %s", Mix_GetError());
        Mix_Quit();
        return false;
    }
    return true;
}

void MixerAudio::run() {
    // SDL keeps per-thread state (its error text) that it frees only for threads it made itself.
    struct ThreadState {
        ~ThreadState() { SDL_TLSCleanup(); }
    } threadState;
    const bool open = openDevice();
    {
        std::lock_guard lock(mutex_);
        if (open) {
            channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
            device_ = Device::Open;
            Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
            // The music asked for before the device answered starts now; effects of that time are over.
            if (musicOn_) startMusicLocked();
        } else {
            device_ = Device::Failed;
            toDecode_.clear();
            pending_.clear();
        }
    }
    changed_.notify_all();
    if (!open) return;
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return quitting_ || !toDecode_.empty(); });
        if (quitting_) return;
        const std::string path = std::move(toDecode_.front());
        toDecode_.pop_front();
        lock.unlock();
        Mix_Chunk* c = decode(path);
        lock.lock();
        pending_.erase(path);
        if (c) chunks_.emplace(path, c);
        else undecodable_.insert(path);
        lock.unlock();
        changed_.notify_all();
    }
}

bool MixerAudio::waitUntilOpen(double seconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, span(seconds), [this] { return device_ != Device::Opening; });
    return device_ == Device::Open;
}

bool MixerAudio::waitUntilPreloaded(double seconds) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, span(seconds),
                      [this] { return device_ == Device::Failed || (device_ == Device::Open && pending_.empty()); });
    return device_ == Device::Open && pending_.empty();
}

bool MixerAudio::isDecoded(const std::string& fullPath) const {
    std::lock_guard lock(mutex_);
    return chunks_.count(fullPath) != 0;
}

void MixerAudio::startMusicLocked() {
    if (!music_ || musicPath_ != musicWanted_) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        bool report = false;
        {
            std::lock_guard decoding(decodeMutex_);
            music_ = Mix_LoadMUS(musicWanted_.c_str());
            report = !music_ && reported_.insert(musicWanted_).second;
        }
        musicPath_ = music_ ? musicWanted_ : "";
        if (!music_) {
            if (report) STAGE_LOGW(kTag, "cannot load music %s: %s", musicWanted_.c_str(), Mix_GetError());
            return;
        }
    }
    if (Mix_PlayMusic(music_, musicLoop_ ? -1 : 1) != 0)
        STAGE_LOGW(kTag, "cannot play music %s: %s", musicWanted_.c_str(), Mix_GetError());
}

void MixerAudio::playMusic(const std::string& fullPath, bool loop) {
    std::lock_guard lock(mutex_);
    musicWanted_ = fullPath;
    musicLoop_ = loop;
    musicOn_ = true;
    if (device_ == Device::Open) startMusicLocked();
}

void MixerAudio::stopMusic() {
    std::lock_guard lock(mutex_);
    musicOn_ = false;
    if (device_ == Device::Open) Mix_HaltMusic();
}

bool MixerAudio::musicPlaying() const {
    std::lock_guard lock(mutex_);
    // Without a device it answers as the recording backend does: playing from the request until stopped.
    if (device_ != Device::Open) return musicOn_;
    return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

void MixerAudio::setMusicVolume(float v) {
    std::lock_guard lock(mutex_);
    musicVolume_ = v;
    if (device_ == Device::Open) Mix_VolumeMusic(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

Mix_Chunk* MixerAudio::decode(const std::string& path) {
    std::lock_guard decoding(decodeMutex_);
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    // A broken file stays silent with one line, however often it is played.
    if (!c && reported_.insert(path).second)
        STAGE_LOGW(kTag, "cannot load effect %s: %s", path.c_str(), Mix_GetError());
    return c;
}

void MixerAudio::preloadEffect(const std::string& fullPath) {
    {
        std::lock_guard lock(mutex_);
        if (device_ == Device::Failed || fullPath.empty() || chunks_.count(fullPath) || pending_.count(fullPath) ||
            undecodable_.count(fullPath))
            return;
        pending_.insert(fullPath);
        toDecode_.push_back(fullPath);
    }
    changed_.notify_all();
}

Mix_Chunk* MixerAudio::chunkLocked(std::unique_lock<std::mutex>& lock, const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    // Asked for in advance and not ready yet: it is being decoded now or next, so wait for it.
    changed_.wait(lock, [&] { return !pending_.count(path); });
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    // Failed in advance (already logged); a file fixed later loads on the next play.
    if (undecodable_.erase(path)) return nullptr;
    // Never announced: decoded here, on the caller's thread.
    lock.unlock();
    Mix_Chunk* c = decode(path);
    lock.lock();
    if (!c) return nullptr;
    auto [it, fresh] = chunks_.emplace(path, c);
    if (!fresh) Mix_FreeChunk(c);
    return it->second;
}

int MixerAudio::freeChannel() {
    int ch = Mix_GroupAvailable(-1);
    if (ch >= 0 || channelOwner_.size() >= kMaxChannels) return ch;
    // Every channel busy (long looping effects): grow rather than cut one short.
    const int n = Mix_AllocateChannels(static_cast<int>(channelOwner_.size()) * 2);
    channelOwner_.resize(static_cast<size_t>(n), 0);
    return Mix_GroupAvailable(-1);
}

bool MixerAudio::playEffect(unsigned id, const std::string& fullPath, bool loop, float /*pitch*/, float pan,
                            float gain) {
    // SDL_mixer has no pitch control; effects play at their recorded pitch.
    std::unique_lock lock(mutex_);
    if (device_ != Device::Open) return false;  // nothing plays until the device is open
    Mix_Chunk* c = chunkLocked(lock, fullPath);
    if (!c) return false;
    const int ch = freeChannel();
    if (ch < 0) {
        STAGE_LOGW(kTag, "no free channel for %s", fullPath.c_str());
        return false;
    }
    pan = std::clamp(pan, -1.0f, 1.0f);
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(ch, left, right);
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) {
        STAGE_LOGW(kTag, "cannot play effect %s: %s", fullPath.c_str(), Mix_GetError());
        return false;
    }
    channelOwner_[static_cast<size_t>(ch)] = id;
    return true;
}

int MixerAudio::channelOf(unsigned id) const {
    if (id == 0) return -1;
    const auto it = std::find(channelOwner_.begin(), channelOwner_.end(), id);
    return it == channelOwner_.end() ? -1 : static_cast<int>(it - channelOwner_.begin());
}

void MixerAudio::pauseEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    if (const int ch = channelOf(id); ch >= 0) Mix_Pause(ch);
}

void MixerAudio::resumeEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    if (const int ch = channelOf(id); ch >= 0) Mix_Resume(ch);
}

void MixerAudio::stopEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    if (const int ch = channelOf(id); ch >= 0) {
        Mix_HaltChannel(ch);
        channelOwner_[static_cast<size_t>(ch)] = 0;
    }
}

void MixerAudio::stopAllEffects() {
    std::lock_guard lock(mutex_);
    if (device_ != Device::Open) return;
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
}

}  // namespace stage
