// The audio front every caller uses: one background track with a volume, effects by id. It resolves file
// names through FileUtils, reports each request to the trace and hands the sound to a backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace stage {

class FileUtils;

// A sound's bytes by the path the engine resolved for it; nullopt when it cannot be read.
using SoundReader = std::function<std::optional<std::string>(const std::string& fullPath)>;

// The one place where a sound file is read: through the engine's files, wherever they come from. Backends
// that decode are handed it and never open a path themselves.
std::optional<std::string> readSoundFile(const FileUtils& files, const std::string& fullPath);

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // How a backend that decodes gets the bytes of the paths it is handed; the engine passes its own reading.
    virtual void setReader(const SoundReader& reader);                   // the recording backend reads nothing
    virtual void playMusic(const std::string& fullPath, bool loop) = 0;  // replaces the current track
    virtual void stopMusic() = 0;
    virtual bool musicPlaying() const = 0;
    virtual void setMusicVolume(float v) = 0;  // 0..1
    // An effect that will be played soon: a backend that decodes may do it now, off the frame.
    virtual void preloadEffect(const std::string& fullPath) { (void)fullPath; }
    // false when the sound could not be started
    virtual bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
};

class AudioEngine {
public:
    AudioEngine(const FileUtils& files, std::unique_ptr<AudioBackend> backend);  // null backend: silent

    void playBackgroundMusic(const std::string& file, bool loop);  // trace "music"
    void stopBackgroundMusic(bool releaseData = false);
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float v);  // clamped to 0..1; trace "music_volume"
    float backgroundMusicVolume() const;

    // Trace "effect". Returns a fresh id (never 0) even when the file is missing and nothing plays.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1, float pan = 0, float gain = 1);
    // Effects a scene is about to play, so that no play has to decode. Not traced; a missing file is
    // skipped here and reported when it is played.
    void preloadEffects(const std::vector<std::string>& files);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);  // trace "effect_stop"
    void stopAllEffects();         // trace "effect_stop_all"

    AudioBackend& backend();

private:
    const FileUtils& files_;
    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.0f;
    unsigned lastId_ = 0;
    std::unordered_set<std::string> reportedMissing_;  // effect files already logged as missing
};

}  // namespace stage
