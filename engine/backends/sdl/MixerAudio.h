// SDL2_mixer audio for the desktop window. Opening the device fails where there is no sound card, so
// the backend is only reachable through tryCreate, which lets the caller fall back to headless.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/services/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace stage {

class MixerAudio : public AudioBackend {
public:
    static std::unique_ptr<AudioBackend> tryCreate();  // null (one log line) when no device opens
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    bool musicPlaying() const override;
    void setMusicVolume(float v) override;
    bool playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan, float gain) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;

private:
    MixerAudio();
    Mix_Chunk* chunk(const std::string& path);
    int channelOf(unsigned id) const;  // -1 once the channel went to a later effect
    int freeChannel();

    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // decoded once, kept until the device closes
    std::vector<unsigned> channelOwner_;                  // effect id last started on each channel
};

}  // namespace stage
