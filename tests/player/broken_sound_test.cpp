// A sound file the decoder cannot read stays silent, with one log line however often it is played, through
// the real backend on OpenAL Soft's wave writer.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/backends/openal/OpenAlAudio.h"
#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WaveOut.h"

namespace {

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Sounds that never make a sound: bytes that are no MP3, an empty file, and one gone between its lookup and
// its reading.
TEST(BrokenSound, SilentWithOneLogLine) {
    testsupport::ScratchDir dir;
    testsupport::WaveOut wave(dir.path());
    const std::string text = dir.file("text.mp3"), empty = dir.file("empty.mp3"), gone = dir.file("gone.mp3");
    std::ofstream(text) << "this is not an mp3 file, only text where the frames should be";
    std::ofstream{empty};
    stage::FileUtils files(dir.path(), dir.file("data"));
    {
        testsupport::EnvGuard env;
        env.set("ALSOFT_CONF", wave.config().c_str());
        auto audio = stage::OpenAlAudio::tryCreate([&](const std::string& p) { return readSoundFile(files, p); });
        ASSERT_NE(audio, nullptr);
        auto& al = static_cast<stage::OpenAlAudio&>(*audio);
        ASSERT_TRUE(al.waitUntilOpen(20)) << "the wave writer did not open";
        for (const std::string& broken : {text, empty, gone}) {
            SCOPED_TRACE(broken);
            stage::setLogQuiet(false);
            testing::internal::CaptureStderr();
            audio->preloadEffect(broken);
            EXPECT_TRUE(al.waitUntilIdle(20)) << "the decoding was never tried";
            for (unsigned id = 1; id <= 4; ++id) EXPECT_FALSE(audio->playEffect(id, broken, false, 1, 0, 1));
            for (int i = 0; i < 3; ++i) {
                audio->playMusic(broken, true);
                EXPECT_TRUE(al.waitUntilIdle(20)) << "the music was never tried";
            }
            EXPECT_FALSE(audio->musicPlaying());
            std::string log = testing::internal::GetCapturedStderr();
            stage::setLogQuiet(true);
            EXPECT_EQ(count(log, "cannot load effect " + broken), 1u) << log;
            EXPECT_EQ(count(log, "cannot load music " + broken), 1u) << log;
        }
        // Some output for the check below: the writer runs in real time.
        ASSERT_TRUE(wave.waitForFrames(testsupport::WaveOut::framesFor(0.3)));
    }
    const std::string bytes = wave.samples();
    ASSERT_FALSE(bytes.empty()) << "the device wrote nothing";
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "a broken file made a sound";
}

}  // namespace
