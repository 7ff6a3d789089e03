/*
 * Each sound request is first appended to a bounded call log, then updates the state that queries
 * read: music flag, path, volume and the map of active effects. Pause and resume touch only the
 * log, so a paused effect still counts as active. Nothing here locks, so callers must not overlap
 * calls from several threads.
 */
#include "engine/backends/headless/HeadlessAudio.h"

namespace stage {

using Kind = AudioCall::Kind;

void HeadlessAudio::record(AudioCall call) {
    // Trimmed by half the room at a time, so a call costs O(1) on average.
    if (calls_.size() >= 2 * limit_) {
        // With the default limit of 4096, a call that finds 8192 entries drops the oldest 4096 and
        // leaves 4097 after the push.
        const size_t drop = calls_.size() - limit_;
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(drop));
        dropped_ += drop;
    }
    calls_.push_back(std::move(call));
}

void HeadlessAudio::playMusic(const std::string& fullPath, bool loop) {
    record({.kind = Kind::PlayMusic, .path = fullPath, .loop = loop});
    musicPath_ = fullPath;
    musicPlaying_ = true;
}

void HeadlessAudio::stopMusic() {
    record({.kind = Kind::StopMusic});
    musicPlaying_ = false;
}

bool HeadlessAudio::musicPlaying() const { return musicPlaying_; }

void HeadlessAudio::setMusicVolume(float v) {
    record({.kind = Kind::MusicVolume, .value = v});
    volume_ = v;
}

bool HeadlessAudio::playEffect(unsigned id, const std::string& fullPath, bool loop, float pitch, float pan,
                               float gain) {
    record({.kind = Kind::PlayEffect,
            .path = fullPath,
            .loop = loop,
            .id = id,
            .value = gain,
            .pitch = pitch,
            .pan = pan});
    active_[id] = loop;
    if (active_.size() > kMaxActiveEffects) {
        // Ids grow with each play: the first one-shot found is the oldest, and long over on a device.
        auto oldest = active_.begin();
        // If all 257 entries loop, the lowest id goes; if the new effect is the only one-shot, it
        // is itself dropped, yet the call returns true.
        for (auto it = active_.begin(); it != active_.end(); ++it)
            if (!it->second) {
                oldest = it;
                break;
            }
        active_.erase(oldest);
    }
    return true;
}

void HeadlessAudio::pauseEffect(unsigned id) { record({.kind = Kind::PauseEffect, .id = id}); }

void HeadlessAudio::resumeEffect(unsigned id) { record({.kind = Kind::ResumeEffect, .id = id}); }

void HeadlessAudio::stopEffect(unsigned id) {
    record({.kind = Kind::StopEffect, .id = id});
    active_.erase(id);
}

void HeadlessAudio::stopAllEffects() {
    record({.kind = Kind::StopAll});
    active_.clear();
}

}  // namespace stage
