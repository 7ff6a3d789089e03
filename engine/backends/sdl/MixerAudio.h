// SDL2_mixer audio for the desktop window. Opening a device can take long where no sound device answers,
// so the device opens on the backend's own thread and the first frame never waits for it: until it is open
// (and for good if it fails, with one log line) no sound plays, while the music asked for meanwhile starts
// once it opens. The same thread decodes the effects asked for in advance, so that a play only starts a
// sound that is already decoded.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/services/AudioEngine.h"

struct Mix_Chunk;
using Mix_Music = struct _Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer's own name

namespace stage {

class MixerAudio : public AudioBackend {
public:
    // Null (one log line) only when this process's device is already taken; the device itself opens
    // in the background.
    static std::unique_ptr<AudioBackend> tryCreate();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // Waits up to `seconds` for the device: true once it is open, false when it failed or is still opening.
    bool waitUntilOpen(double seconds);
    // Waits up to `seconds` until every effect asked for in advance is decoded (or found undecodable).
    bool waitUntilPreloaded(double seconds);
    bool isDecoded(const std::string& fullPath) const;

    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    bool musicPlaying() const override;
    void setMusicVolume(float v) override;
    void preloadEffect(const std::string& fullPath) override;
    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;

private:
    enum class Device { Opening, Open, Failed };
    explicit MixerAudio(bool subsystemUp);
    void run();  // the backend's thread: open, then decode on request
    bool openDevice();
    void startMusicLocked();  // the music asked for, on an open device
    Mix_Chunk* chunkLocked(std::unique_lock<std::mutex>& lock, const std::string& path);
    Mix_Chunk* decode(const std::string& path);  // without the state lock: decoding takes milliseconds
    int channelOf(unsigned id) const;            // -1 once the channel went to a later effect
    int freeChannel();

    mutable std::mutex mutex_;  // everything below
    std::condition_variable changed_;
    Device device_ = Device::Opening;
    bool quitting_ = false;
    std::deque<std::string> toDecode_;
    std::unordered_set<std::string> pending_;  // queued or being decoded
    std::unordered_set<std::string> undecodable_;
    std::unordered_set<std::string> reported_;  // files whose failure to load was logged (under decodeMutex_)
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // decoded once, kept until the device closes
    std::mutex decodeMutex_;                              // one decoder at a time, whichever thread asks

    // What the game asked of the music, kept whether or not the device is open yet.
    std::string musicWanted_;
    bool musicLoop_ = false;
    bool musicOn_ = false;
    float musicVolume_ = 1;
    Mix_Music* music_ = nullptr;
    std::string musicPath_;

    std::vector<unsigned> channelOwner_;  // effect id last started on each channel
    const bool subsystemUp_;              // SDL's audio subsystem, started on the creating thread
    std::thread thread_;
};

}  // namespace stage
