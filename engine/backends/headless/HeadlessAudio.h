// Audio backend without a device: plays nothing, records the calls in order and answers as a real
// device would (music plays until stopped, effects are active until stopped). A run may last for hours,
// so what it keeps is bounded: the latest calls (at least callLimit, at most twice that), and as many
// active effects as a device has channels.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/services/AudioEngine.h"

namespace stage {

struct AudioCall {
    enum class Kind { PlayMusic, StopMusic, MusicVolume, PlayEffect, PauseEffect, ResumeEffect, StopEffect, StopAll };
    Kind kind = Kind::PlayMusic;
    std::string path{};  // PlayMusic, PlayEffect: the resolved path
    bool loop = false;
    unsigned id = 0;  // effect calls
    float value = 0;  // MusicVolume: the volume; PlayEffect: the gain
    float pitch = 1;
    float pan = 0;
};

class HeadlessAudio : public AudioBackend {
public:
    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    bool musicPlaying() const override;
    void setMusicVolume(float v) override;
    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;

    static constexpr size_t kDefaultCallLimit = 4096;
    static constexpr size_t kMaxActiveEffects = 256;  // a device's ceiling of sources

    const std::vector<AudioCall>& calls() const { return calls_; }  // the latest, oldest first
    void clearCalls() { calls_.clear(); }
    size_t droppedCalls() const { return dropped_; }  // older calls no longer kept
    void setCallLimit(size_t n) { limit_ = n == 0 ? 1 : n; }
    float musicVolume() const { return volume_; }
    const std::string& musicPath() const { return musicPath_; }  // the last track asked for
    // Played and not stopped. Past the channel ceiling the oldest one-shot effect counts as ended.
    bool effectActive(unsigned id) const { return active_.count(id) != 0; }

private:
    void record(AudioCall call);

    std::vector<AudioCall> calls_;
    size_t limit_ = kDefaultCallLimit;
    size_t dropped_ = 0;
    bool musicPlaying_ = false;
    float volume_ = 1;
    std::string musicPath_;
    std::map<unsigned, bool> active_;  // id -> looping
};

}  // namespace stage
