// Sound through OpenAL Soft, MP3 decoded by mpg123: the one backend that plays for real, on the desktop and
// under a Java host alike. Opening a device can take long where no sound server answers, so it opens on the
// backend's own thread and the first frame never waits for it: until it is open (and for good if it fails,
// with one log line) no effect plays, while the music asked for meanwhile starts once it opens. The same
// thread reads and decodes every sound and keeps the music's stream fed, so a play on the rendering thread
// only starts a sound that is decoded already; one that is not yet starts as soon as its decoding is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/backends/openal/Mp3Decoder.h"
#include "engine/services/AudioEngine.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

namespace stage {

class OpenAlAudio : public AudioBackend {
public:
    // Null (one log line) only when this process's device is already taken; the device itself opens in the
    // background. Sounds are read through `reader` (setReader replaces it).
    static std::unique_ptr<AudioBackend> tryCreate(SoundReader reader = nullptr);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    // Waits up to `seconds` for the device: true once it is open, false when it failed or is still opening.
    bool waitUntilOpen(double seconds);
    // Waits up to `seconds` until the backend's thread has done all it was asked (the device opened or
    // failed, every sound asked for read and decoded or found undecodable, the music started or refused).
    bool waitUntilIdle(double seconds);
    bool isDecoded(const std::string& fullPath) const;

    void setReader(const SoundReader& reader) override;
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
    // A play asked for before its sound was decoded.
    struct Waiting {
        unsigned id;
        std::string path;
        bool loop;
        float pitch, pan, gain;
        bool paused;
    };
    // The music as the backend's thread has started it.
    struct Stream {
        unsigned serial = 0;   // the request it answers
        bool feeding = false;  // queued on the music's source
        bool ended = false;    // all of a track that does not loop is queued
        bool loop = false;
        Mp3Stream mp3;
        std::vector<int16_t> pcm;
    };

    explicit OpenAlAudio(SoundReader reader);
    void run();  // the backend's thread
    bool openDevice();
    void closeDevice();
    static std::optional<std::string> read(const SoundReader& reader, const std::string& path, std::string& why);
    void report(const char* what, const std::string& path, const std::string& why);
    void decodeOne(std::unique_lock<std::mutex>& lock);
    void startMusic(std::unique_lock<std::mutex>& lock);
    void feedMusic(std::unique_lock<std::mutex>& lock);
    bool nextChunk(std::vector<int16_t>& out);  // the stream's next quarter second, from the top when it loops
    bool busyLocked() const;
    void queueLocked(const std::string& path, bool first);
    bool startLocked(const Waiting& play, unsigned buffer);
    unsigned freeSourceLocked();
    unsigned sourceOf(unsigned id) const;  // 0 once the source went to a later effect, or for none
    Waiting* waitingLocked(unsigned id);

    mutable std::mutex mutex_;  // everything below
    std::condition_variable changed_;
    SoundReader reader_;
    Device state_ = Device::Opening;
    bool quitting_ = false;
    bool decoding_ = false;  // the thread works on a sound without the lock
    ALCdevice_struct* device_ = nullptr;
    ALCcontext_struct* context_ = nullptr;

    std::deque<std::string> toDecode_;
    std::unordered_set<std::string> pending_;            // queued or being decoded
    std::unordered_set<std::string> undecodable_;        // tried, and could not be read or decoded
    std::unordered_set<std::string> reported_;           // files whose failure was logged
    std::unordered_map<std::string, unsigned> buffers_;  // decoded once, kept until the device closes
    std::vector<Waiting> waiting_;

    std::vector<unsigned> sources_;                  // effect sources made so far, reused once stopped
    std::unordered_map<unsigned, unsigned> owner_;   // source -> effect id last started on it
    std::unordered_map<unsigned, unsigned> voices_;  // effect id -> source
    bool outOfSources_ = false;                      // logged once

    // What the game asked of the music, kept whether or not the device is open yet.
    std::string musicWanted_;
    bool musicLoop_ = false;
    bool musicOn_ = false;
    bool musicEnded_ = false;  // a track that does not loop played out, or could not start
    float musicVolume_ = 1;
    unsigned musicSerial_ = 0;  // one more with each play or stop
    unsigned musicSource_ = 0;
    unsigned musicBuffers_[4] = {};
    Stream stream_;  // the backend's thread only, apart from the fields read under the lock

    std::thread thread_;
};

}  // namespace stage
