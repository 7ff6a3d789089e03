/*
 * Plays effects and one music stream through OpenAL, with a worker thread that opens the device,
 * decodes and refills. Callers leave their requests under mutex_ and signal changed_: effect paths
 * go into toDecode_, a music request raises musicSerial_. The worker drops the lock for reading
 * and decoding, then takes it again and checks what changed before it touches OpenAL. A decoded
 * effect lands in buffers_, and from then on a play starts directly on the caller's thread. OpenAL
 * calls outside the worker wait for state_ to be Open, since the context is made current for the
 * whole process only in openDevice().
 */
#include "engine/backends/openal/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "engine/base/Log.h"

namespace stage {

namespace {
constexpr const char* kTag = "OpenAlAudio";
constexpr size_t kMaxSources = 255;  // OpenAL Soft's 256, less the music's
// The music's stream: four buffers of a quarter second each, topped up well before they run out.
constexpr auto kFeedPeriod = std::chrono::milliseconds(50);
std::atomic<bool> g_taken{false};  // one context, current for the whole process

// Turns fractional seconds into the clock's whole ticks, so 0.25 becomes 250 ms.
std::chrono::steady_clock::duration span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

ALenum formatOf(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// OpenAL wants the size in bytes and the rate in frames: a quarter second of stereo at 44100 Hz is
// 11025 frames, 22050 samples, 44100 bytes. alBufferData copies the samples, so the caller may
// reuse or drop the vector at once.
void bufferPcm(ALuint buffer, const std::vector<int16_t>& pcm, int channels, long rate) {
    alBufferData(buffer, formatOf(channels), pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 static_cast<ALsizei>(rate));
}
}  // namespace

std::unique_ptr<AudioBackend> OpenAlAudio::tryCreate(SoundReader reader) {
    // The exchange tests and claims the flag in one step, so of two simultaneous callers just one
    // gets the device. The flag is given back at the end of the destructor.
    if (g_taken.exchange(true)) {
        STAGE_LOGW(kTag, "the audio device is already in use");
        return nullptr;
    }
    return std::unique_ptr<AudioBackend>(new OpenAlAudio(std::move(reader)));
}

// The thread starts inside the initializer list and uses the other members at once. That works
// because thread_ is declared last in the class, so everything else is built by then; keep it
// last.
OpenAlAudio::OpenAlAudio(SoundReader reader) : reader_(std::move(reader)), thread_([this] { run(); }) {}

OpenAlAudio::~OpenAlAudio() {
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    changed_.notify_all();
    thread_.join();  // an open still under way finishes first
    // Runs after the join, so no lock is needed: the worker is gone. The flag is cleared last,
    // because a new backend must not make its context current while this one is still being torn
    // down.
    closeDevice();
    g_taken = false;
}

bool OpenAlAudio::openDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        STAGE_LOGW(kTag, "no audio device: the game plays without sound");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        STAGE_LOGW(kTag, "cannot start sound on %s: error 0x%x", alcGetString(device, ALC_DEVICE_SPECIFIER),
                   static_cast<unsigned>(alcGetError(device)));
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // OpenAL keeps an error until it is read. Clearing it here makes the check below speak for the
    // music's source and buffers alone.
    alGetError();
    alGenSources(1, &musicSource_);
    alGenBuffers(4, musicBuffers_);
    // The music plays as it is recorded, at the listener.
    alSourcei(musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(musicSource_, AL_ROLLOFF_FACTOR, 0);
    if (alGetError() != AL_NO_ERROR) {
        STAGE_LOGW(kTag, "cannot make the music's source: the game plays without sound");
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        musicSource_ = 0;
        return false;
    }
    std::lock_guard lock(mutex_);
    device_ = device;
    context_ = context;
    return true;
}

void OpenAlAudio::closeDevice() {
    // context_ is set only when openDevice() succeeded completely, so a failed device has nothing
    // to release here.
    if (!context_) return;
    alSourceStop(musicSource_);
    // OpenAL refuses to delete a buffer that a source still holds, so sources are stopped,
    // detached and deleted before the buffers. The context goes after them, since deleting needs
    // it current.
    alSourcei(musicSource_, AL_BUFFER, 0);
    alDeleteSources(1, &musicSource_);
    alDeleteBuffers(4, musicBuffers_);
    if (!sources_.empty()) {
        alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
        for (ALuint s : sources_) alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    }
    for (const auto& [path, b] : buffers_) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);  // a file writer finishes its file here
    context_ = nullptr;
    device_ = nullptr;
}

void OpenAlAudio::run() {
    const bool open = openDevice();
    {
        std::lock_guard lock(mutex_);
        if (open) {
            state_ = Device::Open;
            // setMusicVolume() only stores the value until the device is open; it reaches the
            // source here.
            alSourcef(musicSource_, AL_GAIN, musicVolume_);
        } else {
            state_ = Device::Failed;
            toDecode_.clear();
            pending_.clear();
            waiting_.clear();
        }
    }
    changed_.notify_all();
    if (!open) return;
    for (;;) {
        std::unique_lock lock(mutex_);
        // Both serials begin at 0, so nothing is due at first. A playMusic() made while the device
        // was opening raised musicSerial_ to 1, which no longer equals stream_.serial, and the
        // first round starts that track without waiting.
        auto work = [this] { return quitting_ || !toDecode_.empty() || stream_.serial != musicSerial_; };
        // While music plays the thread also wakes to keep its buffers full.
        if (stream_.feeding) changed_.wait_for(lock, kFeedPeriod, work);
        else changed_.wait(lock, work);
        if (quitting_) return;
        // The music first: a change of track is heard at once, and a long row of effects to decode must
        // not starve the stream.
        if (stream_.serial != musicSerial_) startMusic(lock);
        else if (!toDecode_.empty()) decodeOne(lock);
        if (stream_.feeding) feedMusic(lock);
        lock.unlock();
        // Wakes waitUntilIdle(), which can only see the finished work once the lock is free.
        changed_.notify_all();
    }
}

// Static, and handed its reader, because it runs without the lock and so must not touch members.
std::optional<std::string> OpenAlAudio::read(const SoundReader& reader, const std::string& path, std::string& why) {
    if (!reader) {
        why = "no way to read sounds";
        return std::nullopt;
    }
    std::optional<std::string> bytes = reader(path);
    if (!bytes) why = "cannot read it";
    return bytes;
}

// Call it with the lock held, as it changes reported_. The key includes `what`, so one path
// failing both as effect and as music gives a line for each.
void OpenAlAudio::report(const char* what, const std::string& path, const std::string& why) {
    // A broken file stays silent with one line, however often it is played.
    if (reported_.insert(std::string(what) + " " + path).second)
        STAGE_LOGW(kTag, "cannot load %s %s: %s", what, path.c_str(), why.c_str());
}

void OpenAlAudio::decodeOne(std::unique_lock<std::mutex>& lock) {
    const std::string path = std::move(toDecode_.front());
    toDecode_.pop_front();
    // A copy, so setReader() may replace reader_ while this one is still reading.
    const SoundReader reader = reader_;
    // With the queue already popped, this flag is what keeps busyLocked() true during the unlocked
    // decoding. The path also stays in pending_, so a play arriving meanwhile joins waiting_
    // without queueing the file twice.
    decoding_ = true;
    lock.unlock();
    std::string why;
    std::optional<Pcm> pcm;
    if (std::optional<std::string> bytes = read(reader, path, why)) pcm = decodeMp3(std::move(*bytes), why);
    lock.lock();
    decoding_ = false;
    pending_.erase(path);
    ALuint buffer = 0;
    if (pcm) {
        // Drops any error left by earlier calls, which would otherwise be blamed on this sound.
        alGetError();
        alGenBuffers(1, &buffer);
        bufferPcm(buffer, pcm->samples, pcm->channels, pcm->rate);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR) {
            why = "OpenAL refused its samples: " + std::string(alGetString(err));
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    }
    if (buffer) buffers_.emplace(path, buffer);
    else {
        report("effect", path, why);
        undecodable_.insert(path);
    }
    // The plays that waited for it start now, in the order they were asked for.
    std::vector<Waiting> ready;
    auto mine = [&](const Waiting& w) { return w.path == path; };
    // With plays a1, b2, a3 waiting and file a done, ready gets a1 and a3 and waiting_ keeps b2.
    // They leave waiting_ even when decoding failed, so no play waits for a file that will not
    // come.
    std::copy_if(waiting_.begin(), waiting_.end(), std::back_inserter(ready), mine);
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), mine), waiting_.end());
    if (buffer)
        for (const Waiting& w : ready) startLocked(w, buffer);
}

// At 44100 Hz this asks for 11025 frames. The last piece of a track may be shorter and still
// counts; only a read of nothing rewinds a looping track, so its next chunk begins at the top. The
// second read also ends the attempt when a rewound track yields nothing. Called without the lock.
bool OpenAlAudio::nextChunk(std::vector<int16_t>& out) {
    out.clear();
    const auto frames = static_cast<size_t>(stream_.mp3.rate() / 4);
    if (stream_.mp3.read(out, frames) > 0) return true;
    return stream_.loop && stream_.mp3.rewind() && stream_.mp3.read(out, frames) > 0;
}

void OpenAlAudio::startMusic(std::unique_lock<std::mutex>& lock) {
    const unsigned serial = musicSerial_;
    // Marks the request as taken before anything can fail or return. Otherwise the serials would
    // stay different and run() would take up the same request round after round.
    stream_.serial = serial;
    stream_.feeding = false;
    alSourceStop(musicSource_);
    // Detaching releases the whole queue, so all four music buffers can be filled again.
    alSourcei(musicSource_, AL_BUFFER, 0);
    // stopMusic() raises the serial too, so a stop also comes through here and ends with feeding
    // off.
    if (!musicOn_) return;
    const std::string path = musicWanted_;
    const SoundReader reader = reader_;
    stream_.loop = musicLoop_;
    decoding_ = true;
    lock.unlock();
    // Read and decoded without the lock: only this thread touches the stream.
    std::string why;
    bool ok = false;
    if (std::optional<std::string> bytes = read(reader, path, why)) ok = stream_.mp3.open(std::move(*bytes), why);
    std::vector<std::vector<int16_t>> chunks;
    for (size_t i = 0; ok && i < std::size(musicBuffers_); ++i) {
        std::vector<int16_t> chunk;
        if (!nextChunk(chunk)) break;
        chunks.push_back(std::move(chunk));
    }
    if (ok && chunks.empty()) {
        ok = false;
        why = "no sound in it";
    }
    lock.lock();
    decoding_ = false;
    if (!ok) {
        report("music", path, why);
        // Only for the request that failed: a newer one made during the decoding must not be
        // reported as ended.
        if (musicSerial_ == serial) musicEnded_ = true;
        return;
    }
    if (musicSerial_ != serial) return;  // asked again meanwhile: the next round starts that
    for (size_t i = 0; i < chunks.size(); ++i) {
        bufferPcm(musicBuffers_[i], chunks[i], stream_.mp3.channels(), stream_.mp3.rate());
        alSourceQueueBuffers(musicSource_, 1, &musicBuffers_[i]);
    }
    stream_.feeding = true;
    // Fewer than four chunks means the track ran out already. One of 0.6 s without loop gives
    // pieces of 0.25, 0.25 and 0.1 s: three buffers, and feedMusic() has nothing to add.
    stream_.ended = chunks.size() < std::size(musicBuffers_);
    alSourcePlay(musicSource_);
}

void OpenAlAudio::feedMusic(std::unique_lock<std::mutex>& lock) {
    const unsigned serial = stream_.serial;
    ALint processed = 0;
    alGetSourcei(musicSource_, AL_BUFFERS_PROCESSED, &processed);
    // Each played buffer is taken off the queue, refilled and queued again at the back. Once the
    // track has ended the played ones are left alone.
    for (; processed > 0 && !stream_.ended; --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(musicSource_, 1, &buffer);
        lock.unlock();
        const bool more = nextChunk(stream_.pcm);
        lock.lock();
        // The serial is compared again because the lock was free during decoding. The buffer just
        // unqueued is not lost: startMusic() queues all four by their names in musicBuffers_.
        if (musicSerial_ != serial) return;  // stopped or replaced meanwhile
        if (!more) {
            stream_.ended = true;
            break;
        }
        bufferPcm(buffer, stream_.pcm, stream_.mp3.channels(), stream_.mp3.rate());
        alSourceQueueBuffers(musicSource_, 1, &buffer);
    }
    ALint state = 0, queued = 0;
    alGetSourcei(musicSource_, AL_SOURCE_STATE, &state);
    alGetSourcei(musicSource_, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_PLAYING || state == AL_PAUSED) return;
    // A source that runs out of queued buffers stops by itself, and queueing more does not restart
    // it.
    if (!stream_.ended && queued > 0) {
        alSourcePlay(musicSource_);  // it ran dry before this thread came back: go on
        return;
    }
    // A track that does not loop has played out.
    stream_.feeding = false;
    musicEnded_ = true;
}

// Playing music does not count as busy, only a request not yet taken up. After a failed device the
// worker has returned, so a differing serial would stay that way forever; hence the early false.
bool OpenAlAudio::busyLocked() const {
    if (state_ == Device::Opening) return true;
    if (state_ == Device::Failed) return false;
    return decoding_ || !toDecode_.empty() || stream_.serial != musicSerial_;
}

bool OpenAlAudio::waitUntilOpen(double seconds) {
    std::unique_lock lock(mutex_);
    // The result of the wait is ignored on purpose: state_ tells an open device from a failed one
    // and from a timeout.
    changed_.wait_for(lock, span(seconds), [this] { return state_ != Device::Opening; });
    return state_ == Device::Open;
}

bool OpenAlAudio::waitUntilIdle(double seconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, span(seconds), [this] { return !busyLocked(); });
}

// False both for a sound still to be decoded and for one that could not be.
bool OpenAlAudio::isDecoded(const std::string& fullPath) const {
    std::lock_guard lock(mutex_);
    return buffers_.count(fullPath) != 0;
}

void OpenAlAudio::setReader(const SoundReader& reader) {
    std::lock_guard lock(mutex_);
    // Affects reads begun from now on. Paths already in undecodable_ are not tried again with the
    // new reader.
    reader_ = reader;
}

void OpenAlAudio::playMusic(const std::string& fullPath, bool loop) {
    {
        std::lock_guard lock(mutex_);
        musicWanted_ = fullPath;
        musicLoop_ = loop;
        musicOn_ = true;
        musicEnded_ = false;
        // Raised even for the same path, so asking again restarts the track. A startMusic() still
        // decoding sees the change and drops its result.
        ++musicSerial_;
    }
    changed_.notify_all();
}

void OpenAlAudio::stopMusic() {
    {
        std::lock_guard lock(mutex_);
        musicOn_ = false;
        ++musicSerial_;
        if (state_ == Device::Open) alSourceStop(musicSource_);  // silent now, not when the thread comes round
    }
    changed_.notify_all();
}

bool OpenAlAudio::musicPlaying() const {
    // With the device open, a track counts as playing from the request on, while it is still being
    // read and decoded too.
    std::lock_guard lock(mutex_);
    // Without a device it answers as the recording backend does: playing from the request until stopped.
    return musicOn_ && (state_ != Device::Open || !musicEnded_);
}

void OpenAlAudio::setMusicVolume(float v) {
    std::lock_guard lock(mutex_);
    musicVolume_ = v;
    if (state_ == Device::Open) alSourcef(musicSource_, AL_GAIN, v);
}

// pending_ keeps a path from being queued twice; one already there keeps its place, whatever
// `first` says.
void OpenAlAudio::queueLocked(const std::string& path, bool first) {
    if (!pending_.insert(path).second) return;
    if (first) toDecode_.push_front(path);
    else toDecode_.push_back(path);
}

void OpenAlAudio::preloadEffect(const std::string& fullPath) {
    {
        std::lock_guard lock(mutex_);
        // While the device is still opening the path is accepted and decoded later; after a
        // failure no thread is left to do it.
        if (state_ == Device::Failed || fullPath.empty() || buffers_.count(fullPath) || undecodable_.count(fullPath))
            return;
        queueLocked(fullPath, false);
    }
    changed_.notify_all();
}

// Gives 0 when there is none. A paused source counts as busy, so its effect can still be resumed.
// Sources are made one at a time as needed and stay in sources_ for reuse.
ALuint OpenAlAudio::freeSourceLocked() {
    for (ALuint s : sources_) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL) return s;
    }
    // Every source busy (long looping effects): another one rather than cut one short.
    if (sources_.size() >= kMaxSources) return 0;
    ALuint s = 0;
    alGetError();
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 0);  // the position only pans
    sources_.push_back(s);
    return s;
}

bool OpenAlAudio::startLocked(const Waiting& play, ALuint buffer) {
    const ALuint s = freeSourceLocked();
    if (!s) {
        if (!outOfSources_) STAGE_LOGW(kTag, "no free source for %s", play.path.c_str());
        outOfSources_ = true;
        return false;
    }
    // Forgets the effect that used this source before. If effect 7 ended on source 3 and effect 9
    // takes it over, a late stopEffect(7) finds nothing instead of silencing 9.
    if (auto it = owner_.find(s); it != owner_.end()) voices_.erase(it->second);
    // NaN is caught first because std::clamp would pass it through. The range of pan also keeps 1
    // - pan * pan from going negative under the square root below.
    const float pan = std::isnan(play.pan) ? 0.0f : std::clamp(play.pan, -1.0f, 1.0f);
    const float gain = std::isnan(play.gain) ? 1.0f : std::clamp(play.gain, 0.0f, 1.0f);
    const float pitch = std::isnan(play.pitch) || play.pitch <= 0 ? 1.0f : std::clamp(play.pitch, 0.25f, 4.0f);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, play.loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_GAIN, gain);
    alSourcef(s, AL_PITCH, pitch);
    // On a circle in front of the listener: -1 left, 0 ahead, 1 right (a mono sound; stereo plays as recorded).
    alSource3f(s, AL_POSITION, pan, 0, -std::sqrt(1 - pan * pan));
    alSourcePlay(s);
    // Played first and then paused, since OpenAL ignores a pause on a source that is not playing.
    // Only in the paused state will resumeEffect() start it and freeSourceLocked() leave it alone.
    if (play.paused) alSourcePause(s);
    owner_[s] = play.id;
    voices_[play.id] = s;
    return true;
}

bool OpenAlAudio::playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                             float gain) {
    std::unique_lock lock(mutex_);
    if (state_ != Device::Open) return false;  // nothing plays until the device is open
    const Waiting play{id, fullPath, loop, pitch, pan, gain, false};
    if (auto it = buffers_.find(fullPath); it != buffers_.end()) return startLocked(play, it->second);
    if (undecodable_.count(fullPath)) return false;  // tried and logged: silent from now on
    // Not decoded yet: the backend's thread does it next, and starts it then.
    queueLocked(fullPath, true);
    // From here true means accepted, not heard: decodeOne() starts the play, or drops it if the
    // file turns out undecodable.
    waiting_.push_back(play);
    lock.unlock();
    changed_.notify_all();
    return true;
}

ALuint OpenAlAudio::sourceOf(unsigned id) const {
    const auto it = voices_.find(id);
    return it == voices_.end() ? 0 : it->second;
}

// The pointer goes into waiting_, so use it only under the lock and before that vector changes.
OpenAlAudio::Waiting* OpenAlAudio::waitingLocked(unsigned id) {
    for (Waiting& w : waiting_)
        if (w.id == id) return &w;
    return nullptr;
}

void OpenAlAudio::pauseEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    // An effect still waiting has no source to pause, so the wish is noted and startLocked()
    // applies it.
    if (Waiting* w = waitingLocked(id)) w->paused = true;
    else if (const ALuint s = sourceOf(id)) alSourcePause(s);
}

void OpenAlAudio::resumeEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    if (Waiting* w = waitingLocked(id)) {
        w->paused = false;
    } else if (const ALuint s = sourceOf(id)) {
        // The state is checked because alSourcePlay on a source already playing would start it
        // again from the beginning.
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED) alSourcePlay(s);  // one that ended stays ended
    }
}

void OpenAlAudio::stopEffect(unsigned id) {
    std::lock_guard lock(mutex_);
    // Removes only the play. The file is still decoded and kept, so a later play of it starts at
    // once.
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.id == id; }),
                   waiting_.end());
    if (const ALuint s = sourceOf(id)) {
        alSourceStop(s);
        // Both maps are cleared together, as each entry in one mirrors the other; the source
        // itself stays in sources_ for the next effect.
        owner_.erase(s);
        voices_.erase(id);
    }
}

void OpenAlAudio::stopAllEffects() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    if (state_ != Device::Open || sources_.empty()) return;
    // The music goes on, as its source is not in sources_. Paused effects are stopped as well,
    // which frees their sources.
    alSourceStopv(static_cast<ALsizei>(sources_.size()), sources_.data());
    owner_.clear();
    voices_.clear();
}

}  // namespace stage
