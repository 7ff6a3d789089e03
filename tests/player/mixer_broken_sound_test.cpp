// A sound file the decoder cannot read stays silent, with one log line however often it is played, through
// the real mixer on SDL's disk audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/backends/sdl/MixerAudio.h"
#include "engine/base/Log.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

namespace {

size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(MixerBrokenSound, SilentWithOneLogLine) {
    testsupport::ScratchDir dir;
    const std::string out = dir.file("mixed.raw"), broken = dir.file("broken.mp3");
    std::ofstream(broken) << "this is not an mp3 file, only text where the frames should be";
    {
        testsupport::EnvGuard env;
        env.set("SDL_AUDIODRIVER", "disk");
        env.set("SDL_DISKAUDIOFILE", out.c_str());
        auto audio = stage::MixerAudio::tryCreate();
        ASSERT_NE(audio, nullptr);
        auto* mixer = static_cast<stage::MixerAudio*>(audio.get());
        ASSERT_TRUE(mixer->waitUntilOpen(20)) << "the disk driver did not open";
        stage::setLogQuiet(false);
        testing::internal::CaptureStderr();
        mixer->preloadEffect(broken);
        mixer->waitUntilPreloaded(20);
        for (unsigned id = 1; id <= 4; ++id) EXPECT_FALSE(audio->playEffect(id, broken, false, 1, 0, 1));
        for (int i = 0; i < 3; ++i) audio->playMusic(broken, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::string log = testing::internal::GetCapturedStderr();
        stage::setLogQuiet(true);
        EXPECT_EQ(count(log, "cannot load effect " + broken), 1u) << log;
        // The decoder may take the file as a stream of nothing: silent either way, and at most one line.
        EXPECT_LE(count(log, "cannot load music " + broken), 1u) << log;
    }
    const std::string bytes = testsupport::readFile(out);
    ASSERT_FALSE(bytes.empty()) << "the device wrote nothing";
    EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << "a broken file made a sound";
}

}  // namespace
