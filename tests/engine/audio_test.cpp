/*
 * Checks sound playback at two levels. The first fixture puts the engine over a recording backend,
 * so one call can be followed from the asset name through file lookup to a JSON trace line and a
 * recorded backend call. The second builds on it but drives the OpenAL backend directly and
 * measures, by frequency, the wave frames that come out. Because that backend opens its device and
 * decodes on its own thread, its tests wait for it to be open or idle before they judge a result.
 * Both levels use a temporary asset directory made for the test, and process-wide trace and
 * environment settings that must be in place before the audio code uses them.
 */
#include "engine/services/AudioEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/base/Trace.h"
#include "engine/core/FileUtils.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/WaveOut.h"

namespace fs = std::filesystem;
using namespace stage;
using Kind = AudioCall::Kind;

namespace {

// The engine is built on a reference to the file lookup, so files is declared before audio:
// members are destroyed in reverse order and the engine goes first.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/audio_test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        fs::create_directories(base / "assets" / "sounds");
        // Plain text is enough for the recording backend, which is only handed paths. The OpenAL
        // tests use the same two files as sounds that exist but cannot be decoded.
        std::ofstream(base / "assets" / "bg.mp3") << "not really audio";
        std::ofstream(base / "assets" / "sounds" / "selection.mp3") << "not really audio";
        files = std::make_unique<FileUtils>((base / "assets").string(), (base / "data").string());
        auto backend = std::make_unique<HeadlessAudio>();
        // The raw pointer is taken before the move, because the engine owns the backend from then
        // on. It stays valid only as long as audio lives.
        headless = backend.get();
        audio = std::make_unique<AudioEngine>(*files, std::move(backend));
        // A fixed frame and time make whole trace lines predictable: each one begins with "t":0.4
        // and "f":12, so tests can compare the full text.
        trace::setClock(12, 0.4);
        // ordered_json keeps the keys in the order they were written. Plain json would sort them,
        // and the comparisons with dump() would fail.
        trace::setSink([this](const std::string& line) { traced.push_back(nlohmann::ordered_json::parse(line)); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before the fixture is destroyed. The
        // clock is global too and is set back for whatever runs next.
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

    // One line for two calls: starting music is traced and stopping it is not, although the
    // backend records both.
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].dump(), R"({"t":0.4,"f":12,"ev":"music","file":"bg.mp3","loop":true})");
    ASSERT_EQ(headless->calls().size(), 2u);
    EXPECT_EQ(headless->calls()[0].kind, Kind::PlayMusic);
    EXPECT_EQ(headless->calls()[0].path, asset("bg.mp3"));
    EXPECT_TRUE(headless->calls()[0].loop);
    EXPECT_EQ(headless->calls()[1].kind, Kind::StopMusic);
}

TEST_F(AudioTest, MissingMusicIsTracedLoggedAndNotPlayed) {
    ::testing::internal::CaptureStderr();
    audio->playBackgroundMusic("nosuch.mp3", false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nosuch.mp3"), std::string::npos);
    // Counting newlines shows that the failure is reported in exactly one log line, not merely
    // that the name turns up somewhere.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0]["file"], "nosuch.mp3");
    EXPECT_TRUE(headless->calls().empty());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioTest, MusicVolumeIsClampedAndTraced) {
    // Values outside 0 to 1 go to the nearer end, so 3 becomes 1 and -0.5 becomes 0. NaN needs its
    // own case: every ordering comparison with it is false, so a plain clamp would let it through,
    // while 0 is expected here.
    const struct {
        float asked, applied;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f},  {0.25f, 0.25f},
                 {3.0f, 1.0f}, {-0.5f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        traced.clear();
        audio->setBackgroundMusicVolume(c.asked);
        EXPECT_EQ(audio->backgroundMusicVolume(), c.applied);
        EXPECT_EQ(headless->musicVolume(), c.applied);
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0]["ev"], "music_volume");
        // The applied values 0, 0.25 and 1 are exact in both float and double, so an exact
        // comparison holds after the trip through JSON.
        EXPECT_EQ(traced[0]["value"].get<double>(), c.applied);
    }
}

TEST_F(AudioTest, EffectsGetFreshIdsAndReachTheBackend) {
    // Four plays follow, two of a file that exists and two of one that does not. All four must
    // return a usable id, since a caller may keep it for a later stop without knowing whether the
    // file was found.
    const unsigned a = audio->playEffect("sounds/selection.mp3");
    const unsigned b = audio->playEffect("sounds/selection.mp3", true, 1.5f, -0.5f, 0.25f);
    ::testing::internal::CaptureStderr();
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
    // The first and the last occurrence being at the same position means that the name appears
    // once, although the missing file was played twice.
    EXPECT_EQ(log.find("sounds/none.mp3"), log.rfind("sounds/none.mp3")) << "logged once a file:\n" << log;

    ASSERT_EQ(traced.size(), 4u) << "every play is traced, found or not";
    EXPECT_EQ(traced[0].dump(), R"({"t":0.4,"f":12,"ev":"effect","file":"sounds/selection.mp3","loop":false,"id":)" +
                                    std::to_string(a) + "}");
    // Index 2 is the third play, the first of the missing file. Its trace carries the same id the
    // caller received.
    EXPECT_EQ(traced[2]["file"], "sounds/none.mp3");
    EXPECT_EQ(traced[2]["id"], missing);

    ASSERT_EQ(headless->calls().size(), 2u) << "a missing file plays nothing";
    const AudioCall& second = headless->calls()[1];
    EXPECT_EQ(second.kind, Kind::PlayEffect);
    EXPECT_EQ(second.id, b);
    EXPECT_EQ(second.path, asset("sounds/selection.mp3"));
    EXPECT_TRUE(second.loop);
    // Pitch, pan and gain must arrive unchanged and in this order. The three differ from one
    // another, so a swapped argument would show.
    EXPECT_EQ(second.pitch, 1.5f);
    EXPECT_EQ(second.pan, -0.5f);
    EXPECT_EQ(second.value, 0.25f);
}

TEST_F(AudioTest, EffectControlsAddressTheirId) {
    const unsigned a = audio->playEffect("sounds/selection.mp3", true);
    const unsigned b = audio->playEffect("sounds/selection.mp3", true);
    // The two starts are dropped from both records, so the lists below hold nothing but the
    // control calls.
    headless->clearCalls();
    traced.clear();
    audio->pauseEffect(a);
    audio->resumeEffect(a);
    audio->stopEffect(a);
    // Stopping a must leave b running; only the stop of all effects ends b. Both were started
    // looping, so neither can end by itself in between.
    EXPECT_FALSE(headless->effectActive(a));
    EXPECT_TRUE(headless->effectActive(b));
    audio->stopAllEffects();
    EXPECT_FALSE(headless->effectActive(b));

    // Order matters as well as content. Stopping all effects addresses no single one, so it is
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

// A platform without sound: nothing plays, and the game is told what a device would tell it.
TEST_F(AudioTest, WithoutABackendTheEngineAnswersAsADevice) {
    // A separate engine is needed, as the fixture's own already has a backend. With none, the
    // engine has to remember by itself whether music was asked for.
    AudioEngine engine(*files, nullptr);
    EXPECT_FALSE(engine.isBackgroundMusicPlaying());
    engine.playBackgroundMusic("bg.mp3", true);
    EXPECT_TRUE(engine.isBackgroundMusicPlaying());
    // No click.wav exists among the assets, and there is no backend either, yet the id must still
    // be non-zero.
    EXPECT_NE(engine.playEffect("click.wav"), 0u);
    engine.stopBackgroundMusic();
    EXPECT_FALSE(engine.isBackgroundMusicPlaying());
}

// OpenAL Soft writes what it plays to a WAV file here. It reads its configuration once per process, at its
// first call; under ctest every test runs in a process of its own.
class OpenAlAudioTest : public AudioTest {
protected:
    void SetUp() override {
        // The base set-up comes first because it creates the directory the tones are copied into
        // and the wave output is given.
        AudioTest::SetUp();
        const std::string tones = std::string(CAKE_TEST_DIR) + "/player/sounds/";
        fs::copy_file(tones + "music220.mp3", base / "assets" / "music220.mp3");
        fs::copy_file(tones + "effect2500.mp3", base / "assets" / "effect2500.mp3");
        wave = std::make_unique<testsupport::WaveOut>(base.string());
        // This must be set before a test calls create(): a configuration named after OpenAL Soft's
        // first call would be ignored.
        env.set("ALSOFT_CONF", wave->config().c_str());
    }
    void TearDown() override {
        // The wave output works in the temporary directory, so it is let go before the base class
        // deletes that directory.
        wave.reset();
        AudioTest::TearDown();
    }

    // The backend, reading through the engine's files and noting which thread read what.
    std::unique_ptr<AudioBackend> create() {
        // May be null, for instance while another backend is alive. Null is passed on, so each
        // test asserts on the result before using it.
        auto backend = OpenAlAudio::tryCreate();
        if (backend) {
            // The reader captures the fixture, so a backend must not outlive it. The tests hold
            // theirs in local variables, which are gone before TearDown runs.
            backend->setReader([this](const std::string& path) {
                // The reader runs on the backend's thread while a test may be looking at the list,
                // hence the lock here and in readsOnThisThread().
                std::lock_guard lock(readMutex);
                readBy.push_back(std::this_thread::get_id());
                return readSoundFile(*files, path);
            });
        }
        return backend;
    }
    size_t readsOnThisThread() {
        std::lock_guard lock(readMutex);
        return static_cast<size_t>(std::count(readBy.begin(), readBy.end(), std::this_thread::get_id()));
    }

    testsupport::EnvGuard env;
    std::unique_ptr<testsupport::WaveOut> wave;
    std::mutex readMutex;
    std::vector<std::thread::id> readBy;
};

// Gives access to the waiting and decoding queries that the general interface lacks. The pointer
// must not be null; a backend of another type would throw std::bad_cast.
OpenAlAudio& asOpenAl(const std::unique_ptr<AudioBackend>& b) { return dynamic_cast<OpenAlAudio&>(*b); }

TEST_F(OpenAlAudioTest, PlaysMusicAndEffectsOnADevice) {
    // This local hides the fixture's member of the same name: from here on audio is the OpenAL
    // backend itself, called with full paths and ids chosen by the test.
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(OpenAlAudio::tryCreate(), nullptr) << "one device per process";
    ASSERT_TRUE(asOpenAl(audio).waitUntilOpen(10));

    const std::string tone = asset("effect2500.mp3");
    // Looped, so the track cannot run out while the test waits below; it must still count as
    // playing until it is stopped.
    audio->playMusic(tone, true);
    EXPECT_TRUE(audio->musicPlaying());
    audio->setMusicVolume(0.0f);
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    EXPECT_TRUE(audio->musicPlaying()) << "muting does not stop the track";
    audio->stopMusic();
    EXPECT_FALSE(audio->musicPlaying());

    EXPECT_TRUE(audio->playEffect(1, tone, true, 1, 0.5f, 1));
    EXPECT_TRUE(audio->playEffect(2, tone, false, 1, -1, 0.5f));
    audio->pauseEffect(1);
    audio->resumeEffect(1);
    audio->stopEffect(1);
    audio->stopEffect(99);  // never played: nothing to do
    audio->stopAllEffects();

    ::testing::internal::CaptureStderr();
    // playMusic returns nothing, and decoding happens on the other thread, so the failure can only
    // be seen after the wait: in the log and in musicPlaying() turning false.
    audio->playMusic(asset("bg.mp3"), false);
    audio->preloadEffect(asset("sounds/selection.mp3"));
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    // The announced file has already failed to decode by now, so the refusal is immediate. A file
    // not yet decoded is accepted instead, as a later test shows.
    EXPECT_FALSE(audio->playEffect(3, asset("sounds/selection.mp3"), false, 1, 0, 1)) << "undecodable file";
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio->musicPlaying()) << "an undecodable track";
    EXPECT_NE(log.find("cannot load music " + asset("bg.mp3")), std::string::npos) << log;
    EXPECT_NE(log.find("cannot load effect " + asset("sounds/selection.mp3")), std::string::npos) << log;

    // The backend has to be destroyed before the next one is created, since a second one is
    // refused while the first lives.
    audio.reset();
    EXPECT_NE(OpenAlAudio::tryCreate(), nullptr) << "the device opens again once released";
}

// What reaches the speakers: the music, an effect mixed over it, the effect paused, resumed and stopped, and
// silence with the music's volume at 0.
TEST_F(OpenAlAudioTest, WhatItPlaysIsHeard) {
    using testsupport::amplitude;
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(asOpenAl(audio).waitUntilOpen(10));
    // From a moment after now, when what was asked has reached the output, for `seconds`.
    auto listen = [&](double seconds) {
        // The first 0.15 s are skipped because sound already on its way still reflects the state
        // before the call. listen(0.4) therefore waits until 0.55 s beyond the present have been
        // written and returns the last 0.4 s.
        const size_t from = wave->frames() + testsupport::WaveOut::framesFor(0.15);
        const size_t count = testsupport::WaveOut::framesFor(seconds);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns samples cannot do.
        EXPECT_TRUE(wave->waitForFrames(from + count)) << "the writer stalled";
        return wave->left(from, count);
    };

    audio->playMusic(asset("music220.mp3"), true);
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    auto heard = listen(0.4);
    // The music is a 220 Hz tone and the effect a 2500 Hz one, so each can be measured in the mix
    // on its own. The second check shows that 2500 Hz is quiet before the effect starts, which
    // gives the later checks their meaning.
    EXPECT_GT(amplitude(heard, 220), 1500) << "the music is not heard";
    EXPECT_LT(amplitude(heard, 2500), 100);

    EXPECT_TRUE(audio->playEffect(7, asset("effect2500.mp3"), true, 1, 0, 1));
    // The effect was not announced, so it has to be decoded first. Without this wait the listening
    // window could close before it starts.
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    heard = listen(0.4);
    EXPECT_GT(amplitude(heard, 2500), 1000) << "the effect is not in the mix";
    EXPECT_GT(amplitude(heard, 220), 1500) << "the music stopped under the effect";

    audio->pauseEffect(7);
    heard = listen(0.3);
    EXPECT_LT(amplitude(heard, 2500), 100) << "a paused effect is heard";
    audio->resumeEffect(7);
    heard = listen(0.3);
    EXPECT_GT(amplitude(heard, 2500), 1000) << "the effect did not resume";
    audio->stopEffect(7);
    audio->resumeEffect(7);  // a stopped effect stays stopped
    heard = listen(0.3);
    EXPECT_LT(amplitude(heard, 2500), 100) << "a stopped effect is heard";

    audio->setMusicVolume(0);
    heard = listen(0.3);
    // The effect has been stopped, so with the music muted nothing at all should remain. The peak
    // covers the whole signal, where amplitude() looks at one frequency.
    EXPECT_LT(testsupport::peak(heard), 50) << "not silent with the music's volume at 0";
    audio->setMusicVolume(1);
    heard = listen(0.3);
    EXPECT_GT(amplitude(heard, 220), 1500) << "the music did not come back with its volume";
    audio->stopMusic();
    heard = listen(0.3);
    EXPECT_LT(testsupport::peak(heard), 50) << "not silent after the music stopped";
}

TEST_F(OpenAlAudioTest, ManyLoopingEffectsDoNotCutEachOther) {
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(asOpenAl(audio).waitUntilOpen(10));
    // Decoding beforehand means all forty plays start from a ready sound, not from one still
    // waiting to be decoded.
    audio->preloadEffect(asset("effect2500.mp3"));
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    for (unsigned id = 1; id <= 40; ++id)
        EXPECT_TRUE(audio->playEffect(id, asset("effect2500.mp3"), true, 1, 0, 0.02f)) << id;
    // The first one still sounds: stopping all others leaves it alone in the mix.
    for (unsigned id = 2; id <= 40; ++id) audio->stopEffect(id);
    // The margin lets the thirty-nine stops reach the output before measuring begins.
    const size_t from = wave->frames() + testsupport::WaveOut::framesFor(0.15);
    ASSERT_TRUE(wave->waitForFrames(from + testsupport::WaveOut::framesFor(0.3)));
    const double alone = testsupport::amplitude(wave->left(from, testsupport::WaveOut::framesFor(0.3)), 2500);
    // The lower bound fails if the first effect was cut off to make room for later ones, the upper
    // one if stopped effects still sound. At a gain of 0.02, the range of 90 to 400 corresponds to
    // 4500 to 20000 at full gain.
    EXPECT_GT(alone, 90);
    EXPECT_LT(alone, 400) << "one quiet effect, not forty";
}

// A device that is not there holds nothing up: the backend is there at once, plays nothing, and says why
// in one line; the music still answers as it was asked.
TEST_F(OpenAlAudioTest, NoDeviceMeansSilenceNotAWait) {
    // Set before create(), which makes the first OpenAL call in this process. A driver name that
    // does not exist leaves no device to open.
    env.set("ALSOFT_DRIVERS", "no-such-driver");
    ::testing::internal::CaptureStderr();
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    // False means that opening has finished and failed. The backend object stays usable, and the
    // calls below must return without waiting for a device.
    EXPECT_FALSE(asOpenAl(audio).waitUntilOpen(10));
    EXPECT_TRUE(asOpenAl(audio).waitUntilIdle(1));
    audio->preloadEffect(asset("effect2500.mp3"));
    EXPECT_FALSE(audio->playEffect(1, asset("effect2500.mp3"), false, 1, 0, 1));
    audio->playMusic(asset("music220.mp3"), true);
    EXPECT_TRUE(audio->musicPlaying());
    audio->stopMusic();
    EXPECT_FALSE(audio->musicPlaying());
    audio->stopAllEffects();
    // Destroyed while the log is still being captured, so a line written during shutdown would
    // count against the single one allowed. It also means that no backend is left to add to readBy
    // when its size is checked.
    audio.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(readBy.size(), 0u) << "nothing is read for a device that is not there";
}

TEST_F(OpenAlAudioTest, MusicAskedForWhileTheDeviceOpensStartsOnceItIs) {
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    // Volume and track are both given without waiting for the device, so the backend has to keep
    // them and apply them once it is open.
    audio->setMusicVolume(0.5f);
    audio->playMusic(asset("music220.mp3"), true);
    EXPECT_TRUE(audio->musicPlaying());
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    EXPECT_TRUE(audio->musicPlaying());
    const size_t from = wave->frames() + testsupport::WaveOut::framesFor(0.1);
    ASSERT_TRUE(wave->waitForFrames(from + testsupport::WaveOut::framesFor(0.3)));
    const double heard = testsupport::amplitude(wave->left(from, testsupport::WaveOut::framesFor(0.3)), 220);
    // The limit is about half the 1500 used at full volume, in line with the volume of 0.5 set
    // before the device was ready.
    EXPECT_GT(heard, 700) << "the music asked for early is not heard";
}

TEST_F(OpenAlAudioTest, ATrackThatDoesNotLoopEnds) {
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    audio->playMusic(asset("effect2500.mp3"), false);  // about a third of a second
    ASSERT_TRUE(asOpenAl(audio).waitUntilIdle(10));
    // The end of the track is polled for, with a limit of 10 s, so a track that never ends fails
    // the test and does not hang it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio->musicPlaying() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(audio->musicPlaying()) << "still playing after its end";
}

// Every sound is read and decoded on the backend's thread, never on the caller's: those announced in
// advance before their first play, one that was not as soon as it is played, which then starts once decoded.
TEST_F(OpenAlAudioTest, SoundsAreDecodedOffTheCallersThread) {
    auto audio = create();
    ASSERT_NE(audio, nullptr);
    OpenAlAudio& al = asOpenAl(audio);
    ::testing::internal::CaptureStderr();
    // Four requests for three different files: effect2500.mp3 comes twice and must be read once.
    // bg.mp3 is the text file, so it is read but never becomes decoded.
    for (const char* f : {"effect2500.mp3", "music220.mp3", "bg.mp3", "effect2500.mp3"})
        audio->preloadEffect(asset(f));
    ASSERT_TRUE(al.waitUntilIdle(10));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(al.isDecoded(asset("effect2500.mp3")));
    EXPECT_TRUE(al.isDecoded(asset("music220.mp3")));
    EXPECT_FALSE(al.isDecoded(asset("bg.mp3")));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "the undecodable file, once: " << log;
    EXPECT_EQ(readBy.size(), 3u) << "each file read once";
    EXPECT_TRUE(audio->playEffect(1, asset("effect2500.mp3"), false, 1, 0, 1));
    EXPECT_FALSE(audio->playEffect(2, asset("bg.mp3"), false, 1, 0, 1));

    // A copy under a new name is a sound the backend has not met, so nothing decoded earlier can
    // stand in for it.
    fs::copy_file(asset("effect2500.mp3"), base / "assets" / "late.mp3");
    // True here means accepted, not yet audible: the file is decoded only after the call has
    // returned to the caller.
    EXPECT_TRUE(audio->playEffect(3, asset("late.mp3"), true, 1, 0, 1));
    ASSERT_TRUE(al.waitUntilIdle(10));
    EXPECT_TRUE(al.isDecoded(asset("late.mp3")));
    EXPECT_EQ(readsOnThisThread(), 0u) << "a sound was read on the caller's thread";
    // It started once decoded: it is the only sound, and it loops.
    const size_t from = wave->frames() + testsupport::WaveOut::framesFor(0.5);
    // Skipping 0.5 s also outlasts effect 1, which uses the same tone, does not loop and lasts
    // about a third of a second. What is measured afterwards can only come from late.mp3.
    ASSERT_TRUE(wave->waitForFrames(from + testsupport::WaveOut::framesFor(0.3)));
    EXPECT_GT(testsupport::amplitude(wave->left(from, testsupport::WaveOut::framesFor(0.3)), 2500), 1000);
}

// The recording backend keeps the latest calls and no more than a device's worth of active effects.
TEST_F(AudioTest, TheRecordingBackendKeepsWhatIsBounded) {
    // With a limit of 10 the record may grow to 20 before old calls are dropped, so its size is
    // checked as a range.
    headless->setCallLimit(10);
    const unsigned looped = audio->playEffect("sounds/selection.mp3", true);
    std::vector<unsigned> ids;
    for (int i = 0; i < 400; ++i) ids.push_back(audio->playEffect("sounds/selection.mp3"));
    EXPECT_GE(headless->calls().size(), 10u);
    EXPECT_LE(headless->calls().size(), 20u);
    // One looped play and 400 single ones make 401 calls; those kept and those dropped must add up
    // to that.
    EXPECT_EQ(headless->calls().size() + headless->droppedCalls(), 401u);
    EXPECT_EQ(headless->calls().back().id, ids.back()) << "the latest calls are the ones kept";
    EXPECT_TRUE(headless->effectActive(looped)) << "a looping effect plays until stopped";
    // Nothing stopped the first single effect. It lost its place to newer ones, while the looping
    // one, though older still, kept its own.
    EXPECT_FALSE(headless->effectActive(ids.front()));
    EXPECT_TRUE(headless->effectActive(ids.back()));
    size_t active = 0;
    for (unsigned id : ids) active += headless->effectActive(id);
    // One less than the maximum, because the looping effect takes up a place and is not among ids.
    EXPECT_EQ(active, HeadlessAudio::kMaxActiveEffects - 1);
}

// Announcing effects resolves their names and hands the paths on; nothing is traced or recorded.
TEST_F(AudioTest, AnnouncedEffectsReachTheBackendByPath) {
    // Replaces only the announcement call, to collect the paths; everything else still records as
    // the base class does.
    struct Announced : HeadlessAudio {
        std::vector<std::string> paths;
        void preloadEffect(const std::string& fullPath) override { paths.push_back(fullPath); }
    };
    auto backend = std::make_unique<Announced>();
    Announced* seen = backend.get();
    AudioEngine engine(*files, std::move(backend));
    engine.preloadEffects({"sounds/selection.mp3", "nosuch.mp3", "bg.mp3"});
    // The missing file is left out and the other two keep the order they were given in, now as
    // full paths.
    EXPECT_EQ(seen->paths, (std::vector<std::string>{asset("sounds/selection.mp3"), asset("bg.mp3")}));
    EXPECT_TRUE(seen->calls().empty());
    EXPECT_TRUE(traced.empty());
}

}  // namespace
