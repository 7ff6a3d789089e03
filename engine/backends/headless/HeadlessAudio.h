// Audio backend without a device: plays nothing, records every call in order and answers as a real
// device would (music plays until stopped, effects are active until stopped).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/services/AudioEngine.h"

namespace stage {

struct AudioCall {
    enum class Kind { PlayMusic, StopMusic, MusicVolume, PlayEffect, PauseEffect, ResumeEffect, StopEffect, StopAll };
    Kind kind = Kind::PlayMusic;
    std::string path{};  // PlayMusic, PlayEffect: the resolved path
    bool loop = false;
    unsigned id = 0;   // effect calls
    float value = 0;   // MusicVolume: the volume; PlayEffect: the gain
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

    const std::vector<AudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    float musicVolume() const { return volume_; }
    const std::string& musicPath() const { return musicPath_; }  // the last track asked for
    bool effectActive(unsigned id) const { return active_.count(id) != 0; }  // played and not stopped

private:
    std::vector<AudioCall> calls_;
    bool musicPlaying_ = false;
    float volume_ = 1;
    std::string musicPath_;
    std::set<unsigned> active_;
};

}  // namespace stage
