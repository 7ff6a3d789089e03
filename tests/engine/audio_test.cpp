/*
 * Checks the audio engine at two levels. Most tests put a recording backend under AudioEngine and
 * compare three views of one request: the trace lines, the calls that reach the backend and the
 * log. The mixer tests drive the SDL backend directly on a dummy device, including the time before
 * the device is open and the case where it never opens. Both share a temporary asset folder and a
 * fixed trace clock, which every test sets up anew.
 */
#include "engine/services/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/sdl/MixerAudio.h"
#include "engine/base/Trace.h"
#include "engine/core/FileUtils.h"

namespace fs = std::filesystem;
using namespace stage;
using Kind = AudioCall::Kind;

namespace {

// A short 16-bit mono PCM tone: something SDL_mixer can decode without an MP3 library.
std::string wavBytes(double seconds) {
    // Two seconds give 44100 samples and 88200 bytes of sound data.
    const uint32_t rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::string out;
    // WAV numbers are little-endian, so the lowest byte goes out first whatever the machine's own
    // order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus two
    // bytes a sample.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    // In order: the length of the format block, PCM, one channel, the sample rate, bytes per
    // second, bytes per sample frame and bits per sample. The rate times 2 and the 2 after it both
    // follow from 16-bit mono and must change together with it.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out += "data";
    u32(samples * 2);
    // The peak of 8000 stays well inside 16 bits. Going through int16_t first keeps the bit
    // pattern of the negative half of the wave.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
    return out;
}

class AudioTest : public ::testing::Test {
protected:
    // Each test gets its own folder, so files written by one are not seen by another.
    void SetUp() override {
        char tmpl[] = "/tmp/audio_test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        fs::create_directories(base / "assets" / "sounds");
        // The recording backend never decodes, so it is enough that these files exist; the mixer
        // tests use the same file as one that cannot be decoded.
        std::ofstream(base / "assets" / "bg.mp3") << "not really audio";
        std::ofstream(base / "assets" / "sounds" / "selection.mp3") << "not really audio";
        files = std::make_unique<FileUtils>((base / "assets").string(), (base / "data").string());
        auto backend = std::make_unique<HeadlessAudio>();
        // The engine takes the backend over, so the test keeps a borrowed pointer to look at it;
        // it is valid only while `audio` lives.
        headless = backend.get();
        audio = std::make_unique<AudioEngine>(*files, std::move(backend));
        // Frame 12 and time 0.4 are what the expected trace lines contain as "f" and "t", so whole
        // lines can be compared as text.
        trace::setClock(12, 0.4);
        // The ordered JSON type keeps the keys as they were written, which the comparisons with
        // dump() depend on.
        trace::setSink([this](const std::string& line) { traced.push_back(nlohmann::ordered_json::parse(line)); });
    }
    void TearDown() override {
        // The sink holds `this` and is global, so it has to go before the fixture does.
        trace::setSink(nullptr);
        trace::setClock(0, 0);
        fs::remove_all(base);
    }
    std::string asset(const std::string& rel) const { return (base / "assets" / rel).string(); }

    fs::path base;
    std::unique_ptr<FileUtils> files;
    HeadlessAudio* headless = nullptr;
    std::unique_ptr<AudioEngine> audio;
    std::vector<nlohmann::ordered_json> traced;
};

TEST_F(AudioTest, BackgroundMusicIsTracedByNameAndPlayedByPath) {
    audio->playBackgroundMusic("bg.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // Two calls reach the backend but only one line is traced: stopping the music leaves no trace.
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].dump(), R"({"t":0.4,"f":12,"ev":"music","file":"bg.mp3","loop":true})");
    ASSERT_EQ(headless->calls().size(), 2u);
    EXPECT_EQ(headless->calls()[0].kind, Kind::PlayMusic);
    // The trace keeps the short name the game used, while the backend gets the resolved path.
    EXPECT_EQ(headless->calls()[0].path, asset("bg.mp3"));
    EXPECT_TRUE(headless->calls()[0].loop);
    EXPECT_EQ(headless->calls()[1].kind, Kind::StopMusic);
}

TEST_F(AudioTest, MissingMusicIsTracedLoggedAndNotPlayed) {
    ::testing::internal::CaptureStderr();
    audio->playBackgroundMusic("nosuch.mp3", false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nosuch.mp3"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    // The request is traced even though the file is not found; the failure shows in the log and in
    // the empty call list.
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0]["file"], "nosuch.mp3");
    EXPECT_TRUE(headless->calls().empty());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, MusicVolumeIsClampedAndTraced) {
    // Values above 1 become 1 and those below 0 become 0. NaN needs a case of its own: it compares
    // false with everything, so a plain range check would let it through. It has to end as 0.
    const struct {
        float asked, applied;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f},  {0.25f, 0.25f},
                 {3.0f, 1.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Cleared for every case, so the single line expected below belongs to this call.
        traced.clear();
        audio->setBackgroundMusicVolume(c.asked);
        EXPECT_EQ(audio->backgroundMusicVolume(), c.applied);
        EXPECT_EQ(headless->musicVolume(), c.applied);
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0]["ev"], "music_volume");
        EXPECT_EQ(traced[0]["value"].get<double>(), c.applied);
    }
}

TEST_F(AudioTest, EffectsGetFreshIdsAndReachTheBackend) {
    const unsigned a = audio->playEffect("sounds/selection.mp3");
    const unsigned b = audio->playEffect("sounds/selection.mp3", true, 1.5f, -0.5f, 0.25f);
    ::testing::internal::CaptureStderr();
    // A missing file still gets an id of its own, other than 0, so callers can keep and pass it on
    // like one that plays.
    const unsigned missing = audio->playEffect("sounds/none.mp3", true);
    const unsigned missingAgain = audio->playEffect("sounds/none.mp3");
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(missing, 0u);
    EXPECT_NE(missing, a);
    EXPECT_NE(missing, b);
    EXPECT_NE(missingAgain, missing);
    EXPECT_NE(log.find("sounds/none.mp3"), std::string::npos);
    // The first and the last occurrence are the same, so the name was logged once although it was
    // asked for twice.
    EXPECT_EQ(log.find("sounds/none.mp3"), log.rfind("sounds/none.mp3")) << "logged once a file:\n" << log;

    ASSERT_EQ(traced.size(), 4u) << "every play is traced, found or not";
    EXPECT_EQ(traced[0].dump(), R"({"t":0.4,"f":12,"ev":"effect","file":"sounds/selection.mp3","loop":false,"id":)" +
                                    std::to_string(a) + "}");
    EXPECT_EQ(traced[2]["file"], "sounds/none.mp3");
    EXPECT_EQ(traced[2]["id"], missing);

    ASSERT_EQ(headless->calls().size(), 2u) << "a missing file plays nothing";
    // The second call carries values that differ from each other, so a mix-up of pitch, pan and
    // gain on the way to the backend would show.
    const AudioCall& second = headless->calls()[1];
    EXPECT_EQ(second.kind, Kind::PlayEffect);
    EXPECT_EQ(second.id, b);
    EXPECT_EQ(second.path, asset("sounds/selection.mp3"));
    EXPECT_TRUE(second.loop);
    EXPECT_EQ(second.pitch, 1.5f);
    EXPECT_EQ(second.pan, -0.5f);
    EXPECT_EQ(second.value, 0.25f);
}

TEST_F(AudioTest, EffectControlsAddressTheirId) {
    const unsigned a = audio->playEffect("sounds/selection.mp3", true);
    const unsigned b = audio->playEffect("sounds/selection.mp3", true);
    // Drops the two plays, so that only the control calls are compared below.
    headless->clearCalls();
    traced.clear();
    audio->pauseEffect(a);
    audio->resumeEffect(a);
    audio->stopEffect(a);
    EXPECT_FALSE(headless->effectActive(a));
    EXPECT_TRUE(headless->effectActive(b));
    audio->stopAllEffects();
    EXPECT_FALSE(headless->effectActive(b));

    // Order counts as well as content. Stopping everything addresses no single effect and is
    // recorded with id 0.
    const std::vector<std::pair<Kind, unsigned>> expected = {{Kind::PauseEffect, a},
                                                             {Kind::ResumeEffect, a},
                                                             {Kind::StopEffect, a},
                                                             {Kind::StopAll, 0}};
    std::vector<std::pair<Kind, unsigned>> got;
    for (const AudioCall& c : headless->calls()) got.emplace_back(c.kind, c.id);
    EXPECT_EQ(got, expected);
    // Pausing and resuming are not traced; stopping one effect names it, so a looped sound is seen to end.
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0].dump(), R"({"t":0.4,"f":12,"ev":"effect_stop","id":)" + std::to_string(a) + "}");
    EXPECT_EQ(traced[1].dump(), R"({"t":0.4,"f":12,"ev":"effect_stop_all"})");
}

TEST_F(AudioTest, WithoutABackendTheEngineRunsHeadless) {
    AudioEngine engine(*files, nullptr);
    engine.playBackgroundMusic("bg.mp3", true);
    // A null backend is replaced by the headless one, so callers never have to test for it.
    ASSERT_NE(dynamic_cast<HeadlessAudio*>(&engine.backend()), nullptr);
    EXPECT_TRUE(engine.isBackgroundMusicPlaying());
}

// SDL's dummy driver opens a device that discards the sound, so the mixer backend runs without a sound card.
class MixerAudioTest : public AudioTest {
protected:
    void SetUp() override {
        // The base set-up comes first, because it creates the folder the tone is written to.
        AudioTest::SetUp();
        std::ofstream(base / "assets" / "tone.wav", std::ios::binary) << wavBytes(2.0);
        // SDL reads this variable when it opens its audio, so it must be set before tryCreate() is
        // called.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // Environment variables belong to the whole process and would carry over into later tests.
        unsetenv("SDL_AUDIODRIVER");
        AudioTest::TearDown();
    }
};

// A cast to a reference throws on another backend type, so a wrong type fails the test at once
// instead of giving a null pointer.
MixerAudio& asMixer(const std::unique_ptr<AudioBackend>& b) { return dynamic_cast<MixerAudio&>(*b); }

TEST_F(MixerAudioTest, PlaysMusicAndEffectsOnADevice) {
    auto mixer = MixerAudio::tryCreate();
    ASSERT_NE(mixer, nullptr);
    // The first mixer is still alive here; the last line of this test shows that a new one can be
    // made after it is gone.
    EXPECT_EQ(MixerAudio::tryCreate(), nullptr) << "one device per process";
    // tryCreate() returns before the device is ready, so the tests that need sound wait for it
    // here.
    ASSERT_TRUE(asMixer(mixer).waitUntilOpen(10));

    const std::string tone = asset("tone.wav");
    mixer->playMusic(tone, true);
    EXPECT_TRUE(mixer->musicPlaying());
    mixer->setMusicVolume(0.0f);
    EXPECT_TRUE(mixer->musicPlaying()) << "muting does not stop the track";
    mixer->stopMusic();
    EXPECT_FALSE(mixer->musicPlaying());

    EXPECT_TRUE(mixer->playEffect(1, tone, true, 1, 0.5f, 1));
    EXPECT_TRUE(mixer->playEffect(2, tone, false, 1, -1, 0.5f));
    mixer->pauseEffect(1);
    mixer->resumeEffect(1);
    mixer->stopEffect(1);
    mixer->stopEffect(99);  // never played: nothing to do
    mixer->stopAllEffects();

    ::testing::internal::CaptureStderr();
    // The file holds plain text, so it is found but cannot be decoded: the effect reports false,
    // and the music does not count as playing.
    EXPECT_FALSE(mixer->playEffect(3, asset("bg.mp3"), false, 1, 0, 1)) << "undecodable file";
    mixer->playMusic(asset("bg.mp3"), false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(mixer->musicPlaying());
    EXPECT_NE(log.find("bg.mp3"), std::string::npos);

    // The device has to be released before another backend can take it.
    mixer.reset();
    EXPECT_NE(MixerAudio::tryCreate(), nullptr) << "the device opens again once released";
}

TEST_F(MixerAudioTest, ManyLoopingEffectsDoNotCutEachOther) {
    auto mixer = MixerAudio::tryCreate();
    ASSERT_NE(mixer, nullptr);
    ASSERT_TRUE(asMixer(mixer).waitUntilOpen(10));
    // SDL_mixer starts with 8 channels, and a looping effect never gives its channel back by
    // itself. All 40 can only be accepted if the backend provides more.
    for (unsigned id = 1; id <= 40; ++id) EXPECT_TRUE(mixer->playEffect(id, asset("tone.wav"), true, 1, 0, 1)) << id;
}

// A device that does not answer holds nothing up: the backend is there at once, plays nothing, and says
// why in one line; the music still answers as it was asked.
TEST_F(MixerAudioTest, NoDeviceMeansSilenceNotAWait) {
    // Replaces the dummy driver chosen in SetUp(), so opening the device fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    auto mixer = MixerAudio::tryCreate();
    ASSERT_NE(mixer, nullptr);
    EXPECT_FALSE(asMixer(mixer).waitUntilOpen(10));
    mixer->preloadEffect(asset("tone.wav"));
    // An effect reports the failure to its caller, whereas the music below keeps the state that
    // was asked for, as if it were heard.
    EXPECT_FALSE(mixer->playEffect(1, asset("tone.wav"), false, 1, 0, 1));
    mixer->playMusic(asset("tone.wav"), true);
    EXPECT_TRUE(mixer->musicPlaying());
    mixer->stopMusic();
    EXPECT_FALSE(mixer->musicPlaying());
    mixer->stopAllEffects();
    // Destroyed while the log is still captured, so a second line written during the shutdown
    // would be counted too.
    mixer.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST_F(MixerAudioTest, MusicAskedForWhileTheDeviceOpensStartsOnceItIs) {
    auto mixer = MixerAudio::tryCreate();
    ASSERT_NE(mixer, nullptr);
    // Volume and track are handed over without waiting for the device. The music has to count as
    // playing both before and after the opening, so the caller need not know when that happens.
    mixer->setMusicVolume(0.5f);
    mixer->playMusic(asset("tone.wav"), true);
    EXPECT_TRUE(mixer->musicPlaying());
    ASSERT_TRUE(asMixer(mixer).waitUntilOpen(10));
    EXPECT_TRUE(mixer->musicPlaying());
}

// Effects announced in advance are decoded on the backend's thread; a play then only starts them.
TEST_F(MixerAudioTest, AnnouncedEffectsAreDecodedBeforeTheirFirstPlay) {
    std::ofstream(base / "assets" / "short.wav", std::ios::binary) << wavBytes(0.2);
    auto mixer = MixerAudio::tryCreate();
    ASSERT_NE(mixer, nullptr);
    MixerAudio& m = asMixer(mixer);
    ::testing::internal::CaptureStderr();
    // One file is announced twice and one cannot be decoded: the repeat must do no harm, and the
    // bad file must be logged once.
    for (const char* f : {"tone.wav", "short.wav", "bg.mp3", "tone.wav"}) mixer->preloadEffect(asset(f));
    // Decoding runs on another thread, so isDecoded() is only asked after this wait.
    ASSERT_TRUE(m.waitUntilPreloaded(10));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(m.isDecoded(asset("tone.wav")));
    EXPECT_TRUE(m.isDecoded(asset("short.wav")));
    EXPECT_FALSE(m.isDecoded(asset("bg.mp3")));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "the undecodable file, once: " << log;
    EXPECT_TRUE(mixer->playEffect(1, asset("short.wav"), false, 1, 0, 1));
    EXPECT_FALSE(mixer->playEffect(2, asset("bg.mp3"), false, 1, 0, 1));
    // One never announced still plays, decoded on the caller's thread.
    std::ofstream(base / "assets" / "late.wav", std::ios::binary) << wavBytes(0.1);
    EXPECT_FALSE(m.isDecoded(asset("late.wav")));
    EXPECT_TRUE(mixer->playEffect(3, asset("late.wav"), false, 1, 0, 1));
    // The play itself decoded the file and kept the result.
    EXPECT_TRUE(m.isDecoded(asset("late.wav")));
}

// The recording backend keeps the latest calls and no more than a device's worth of active effects.
TEST_F(AudioTest, TheRecordingBackendKeepsWhatIsBounded) {
    headless->setCallLimit(10);
    const unsigned looped = audio->playEffect("sounds/selection.mp3", true);
    std::vector<unsigned> ids;
    for (int i = 0; i < 400; ++i) ids.push_back(audio->playEffect("sounds/selection.mp3"));
    // The list may grow past its limit before old calls are dropped, so between 10 and 20 are
    // accepted. Kept and dropped together must still make 401: the looping effect and the 400
    // after it.
    EXPECT_GE(headless->calls().size(), 10u);
    EXPECT_LE(headless->calls().size(), 20u);
    EXPECT_EQ(headless->calls().size() + headless->droppedCalls(), 401u);
    EXPECT_EQ(headless->calls().back().id, ids.back()) << "the latest calls are the ones kept";
    EXPECT_TRUE(headless->effectActive(looped)) << "a looping effect plays until stopped";
    // One-shot effects give way to newer ones when the places run out, so the oldest of the 400 is
    // no longer active.
    EXPECT_FALSE(headless->effectActive(ids.front()));
    EXPECT_TRUE(headless->effectActive(ids.back()));
    size_t active = 0;
    for (unsigned id : ids) active += headless->effectActive(id);
    // The looping effect keeps one of the places and is not in `ids`, hence one less.
    EXPECT_EQ(active, HeadlessAudio::kMaxActiveEffects - 1);
}

// Announcing effects resolves their names and hands the paths on; nothing is traced or recorded.
TEST_F(AudioTest, AnnouncedEffectsReachTheBackendByPath) {
    // Overrides only the announcement, so the test can see which paths arrive; the rest behaves
    // like the recording backend.
    struct Announced : HeadlessAudio {
        std::vector<std::string> paths;
        void preloadEffect(const std::string& fullPath) override { paths.push_back(fullPath); }
    };
    auto backend = std::make_unique<Announced>();
    Announced* seen = backend.get();
    AudioEngine engine(*files, std::move(backend));
    engine.preloadEffects({"sounds/selection.mp3", "nosuch.mp3", "bg.mp3"});
    // The missing name is left out and the other two keep their order.
    EXPECT_EQ(seen->paths, (std::vector<std::string>{asset("sounds/selection.mp3"), asset("bg.mp3")}));
    EXPECT_TRUE(seen->calls().empty());
    EXPECT_TRUE(traced.empty());
}

}  // namespace
