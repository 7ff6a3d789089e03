/*
 * Resolves sound names to full paths, traces what the game asks for and passes the work to an
 * AudioBackend. Requests to play are traced before the file is looked up, so the trace shows them
 * even when the file is missing. Without a backend the engine installs Silence, so backend_ is not
 * null and the calls need no check. Effects are known by ids handed out here, which the backend
 * receives along with the path.
 */
#include "engine/services/AudioEngine.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/FileUtils.h"

namespace stage {

namespace {

constexpr const char* kTag = "AudioEngine";

// No sound device: nothing is heard, and the answers are a device's (the music plays from its start until it
// is stopped, every effect starts).
class Silence : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override { music_ = true; }
    void stopMusic() override { music_ = false; }
    bool musicPlaying() const override { return music_; }
    void setMusicVolume(float) override {}
    bool playEffect(unsigned, const std::string&, bool, float, float, float) override { return true; }
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}

private:
    bool music_ = false;
};

}  // namespace

std::optional<std::string> readSoundFile(const FileUtils& files, const std::string& fullPath) {
    return files.readFile(fullPath);
}

void AudioBackend::setReader(const SoundReader& /*reader*/) {}

// The reader keeps a reference to files, so the FileUtils must outlive this engine. It is set here
// so that the backend has it before the first request to play.
AudioEngine::AudioEngine(const FileUtils& files, std::unique_ptr<AudioBackend> backend)
    : files_(files), backend_(backend ? std::move(backend) : std::make_unique<Silence>()) {
    // The backend dies with this engine, before the files it reads through.
    backend_->setReader([&files](const std::string& path) { return readSoundFile(files, path); });
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    trace::emit("music", {{"file", file}, {"loop", loop}});
    const std::string path = files_.fullPathFor(file);
    if (path.empty()) {
        // A missing file returns before the backend is called, so music that is already playing is
        // not stopped by this request.
        STAGE_LOGW(kTag, "music file not found: %s", file.c_str());
        return;
    }
    backend_->playMusic(path, loop);
}

void AudioEngine::stopBackgroundMusic(bool /*releaseData*/) { backend_->stopMusic(); }

bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->musicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float v) {
    // NaN becomes 0 and the rest is clamped, 1.5 to 1 and -0.2 to 0, so the backend gets a value
    // within [0, 1].
    musicVolume_ = std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
    trace::emit("music_volume", {{"value", musicVolume_}});
    backend_->setMusicVolume(musicVolume_);
}

float AudioEngine::backgroundMusicVolume() const { return musicVolume_; }

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // The counter is unsigned, so after its largest value it wraps to 0 and the second increment
    // makes the id 1.
    if (++lastId_ == 0) ++lastId_;  // 0 means "no effect" to callers
    const unsigned id = lastId_;
    trace::emit("effect", {{"file", file}, {"loop", loop}, {"id", id}});
    const std::string path = files_.fullPathFor(file);
    if (path.empty()) {
        // Once a file: a missing button sound would otherwise log on every tap.
        if (reportedMissing_.insert(file).second) STAGE_LOGW(kTag, "effect file not found: %s", file.c_str());
        // The caller still gets a fresh nonzero id, although the backend has not heard of it; a
        // later pause or stop passes that id on all the same.
        return id;
    }
    backend_->playEffect(id, path, loop, pitch, pan, gain);
    return id;
}

void AudioEngine::preloadEffects(const std::vector<std::string>& files) {
    // Names that do not resolve are skipped without a log line; playEffect() reports them when
    // they are first played.
    for (const std::string& file : files)
        if (std::string path = files_.fullPathFor(file); !path.empty()) backend_->preloadEffect(path);
}

void AudioEngine::pauseEffect(unsigned id) { backend_->pauseEffect(id); }
void AudioEngine::resumeEffect(unsigned id) { backend_->resumeEffect(id); }
void AudioEngine::stopEffect(unsigned id) {
    trace::emit("effect_stop", {{"id", id}});
    backend_->stopEffect(id);
}

void AudioEngine::stopAllEffects() {
    trace::emit("effect_stop_all");
    backend_->stopAllEffects();
}

AudioBackend& AudioEngine::backend() { return *backend_; }

}  // namespace stage
