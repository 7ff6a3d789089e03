#include "engine/backends/sdl/MixerAudio.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/base/Log.h"

namespace stage {

namespace {
constexpr const char* kTag = "MixerAudio";
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;
bool g_open = false;  // SDL_mixer has one device per process
}  // namespace

std::unique_ptr<AudioBackend> MixerAudio::tryCreate() {
    if (g_open) {
        STAGE_LOGW(kTag, "the audio device is already in use");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        STAGE_LOGW(kTag, "no audio: %s", SDL_GetError());
        return nullptr;
    }
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) STAGE_LOGW(kTag, "no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        STAGE_LOGW(kTag, "cannot open the audio device: %s", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    g_open = true;
    return std::unique_ptr<AudioBackend>(new MixerAudio());
}

MixerAudio::MixerAudio() { channelOwner_.assign(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)), 0); }

MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    if (music_) Mix_FreeMusic(music_);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_open = false;
}

void MixerAudio::playMusic(const std::string& fullPath, bool loop) {
    if (!music_ || musicPath_ != fullPath) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = Mix_LoadMUS(fullPath.c_str());
        musicPath_ = music_ ? fullPath : "";
        if (!music_) {
            STAGE_LOGW(kTag, "cannot load music %s: %s", fullPath.c_str(), Mix_GetError());
            return;
        }
    }
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
        STAGE_LOGW(kTag, "cannot play music %s: %s", fullPath.c_str(), Mix_GetError());
}

void MixerAudio::stopMusic() { Mix_HaltMusic(); }

bool MixerAudio::musicPlaying() const { return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0; }

void MixerAudio::setMusicVolume(float v) { Mix_VolumeMusic(static_cast<int>(std::lround(v * MIX_MAX_VOLUME))); }

Mix_Chunk* MixerAudio::chunk(const std::string& path) {
    const auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) {
        STAGE_LOGW(kTag, "cannot load effect %s: %s", path.c_str(), Mix_GetError());
        return nullptr;  // not cached: a file fixed later loads on the next play
    }
    chunks_.emplace(path, c);
    return c;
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
    Mix_Chunk* c = chunk(fullPath);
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
    if (const int ch = channelOf(id); ch >= 0) Mix_Pause(ch);
}

void MixerAudio::resumeEffect(unsigned id) {
    if (const int ch = channelOf(id); ch >= 0) Mix_Resume(ch);
}

void MixerAudio::stopEffect(unsigned id) {
    if (const int ch = channelOf(id); ch >= 0) {
        Mix_HaltChannel(ch);
        channelOwner_[static_cast<size_t>(ch)] = 0;
    }
}

void MixerAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
}

}  // namespace stage
