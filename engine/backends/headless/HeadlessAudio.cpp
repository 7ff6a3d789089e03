#include "engine/backends/headless/HeadlessAudio.h"

namespace stage {

using Kind = AudioCall::Kind;

void HeadlessAudio::playMusic(const std::string& fullPath, bool loop) {
    calls_.push_back({.kind = Kind::PlayMusic, .path = fullPath, .loop = loop});
    musicPath_ = fullPath;
    musicPlaying_ = true;
}

void HeadlessAudio::stopMusic() {
    calls_.push_back({.kind = Kind::StopMusic});
    musicPlaying_ = false;
}

bool HeadlessAudio::musicPlaying() const { return musicPlaying_; }

void HeadlessAudio::setMusicVolume(float v) {
    calls_.push_back({.kind = Kind::MusicVolume, .value = v});
    volume_ = v;
}

bool HeadlessAudio::playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                               float gain) {
    calls_.push_back({.kind = Kind::PlayEffect, .path = fullPath, .loop = loop, .id = id, .value = gain,
                      .pitch = pitch, .pan = pan});
    active_.insert(id);
    return true;
}

void HeadlessAudio::pauseEffect(unsigned id) { calls_.push_back({.kind = Kind::PauseEffect, .id = id}); }

void HeadlessAudio::resumeEffect(unsigned id) { calls_.push_back({.kind = Kind::ResumeEffect, .id = id}); }

void HeadlessAudio::stopEffect(unsigned id) {
    calls_.push_back({.kind = Kind::StopEffect, .id = id});
    active_.erase(id);
}

void HeadlessAudio::stopAllEffects() {
    calls_.push_back({.kind = Kind::StopAll});
    active_.clear();
}

}  // namespace stage
