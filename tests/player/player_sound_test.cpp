// What the player's speakers would get, checked for real: OpenAL Soft's wave writer puts the mixed samples
// in a file while the main menu plays in a window. The pack's music and selection sound are swapped for two
// pure tones (220 Hz and 2500 Hz), so that each can be told apart in the mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/XSession.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/WaveOut.h"

namespace {

namespace fs = std::filesystem;
using testsupport::amplitude;
using testsupport::peak;
using testsupport::WaveOut;
using xsession::Json;

TEST(PlayerSound, MusicPlaysTheSoundButtonSilencesItAndAnEffectIsMixedOverIt) {
    testsupport::ScratchDir dir;
    std::string pack = dir.file("pack");
    WaveOut out(dir.path());
    fs::copy(CAKE_ASSET_DIR, pack, fs::copy_options::recursive);
    const std::string tones = std::string(CAKE_TEST_DIR) + "/player/sounds/";
    fs::copy_file(tones + "music220.mp3", pack + "/sounds/bg.mp3", fs::copy_options::overwrite_existing);
    fs::copy_file(tones + "effect2500.mp3", pack + "/sounds/selection.mp3", fs::copy_options::overwrite_existing);

    xsession::Display display;
    std::string why;
    ASSERT_TRUE(display.start(why)) << why;
    xsession::Player p(display, dir.file("play.jsonl"));
    ASSERT_TRUE(
        p.start({"--start", "menu", "--assets", pack, "--data", dir.file("data")}, {"ALSOFT_CONF=" + out.config()}))
        << "no window appeared";
    ASSERT_TRUE(
        p.waitForTrace([](const Json& l) { return l["ev"] == "effect" && l["file"] == "sounds/welcome.mp3"; }));
    // The welcome tune is over after a second; then only the music sounds.
    const size_t settled = out.frames() + WaveOut::framesFor(1.5);
    ASSERT_TRUE(out.waitForFrames(settled)) << "the device writes nothing";

    auto music = out.left(settled - WaveOut::framesFor(0.5), WaveOut::framesFor(0.5));
    EXPECT_GT(amplitude(music, 220), 2000) << "silent while the music plays";
    EXPECT_LT(amplitude(music, 2500), 300);

    // A touch anywhere plays the selection sound, over the music.
    size_t before = out.frames();
    p.click(120, 600);
    ASSERT_TRUE(
        p.waitForTrace([](const Json& l) { return l["ev"] == "effect" && l["file"] == "sounds/selection.mp3"; }));
    // The loudest tenth of a second of it within a second and a half of the click, however late a loaded
    // machine lets it start.
    std::vector<double> mixed;
    for (int i = 0; i < 15; ++i) {
        const size_t from = before + WaveOut::framesFor(0.1 * i);
        ASSERT_TRUE(out.waitForFrames(from + WaveOut::framesFor(0.1)));
        auto part = out.left(from, WaveOut::framesFor(0.1));
        if (amplitude(part, 2500) > amplitude(mixed, 2500)) mixed = part;
    }
    EXPECT_GT(amplitude(mixed, 2500), 1000) << "the effect is not in the mix";
    EXPECT_GT(amplitude(mixed, 220), 2000) << "the music stopped under the effect";

    // The sound button switches the music off: after its own click sound, nothing.
    before = out.frames();
    p.click(680, 40);
    ASSERT_TRUE(p.waitForTrace([](const Json& l) { return l["ev"] == "music_volume" && l["value"] == 0.0; }))
        << "the sound button did not answer";
    ASSERT_TRUE(out.waitForFrames(before + WaveOut::framesFor(1.5)));
    auto off = out.left(before + WaveOut::framesFor(1.0), WaveOut::framesFor(0.5));
    ASSERT_FALSE(off.empty());
    EXPECT_LT(peak(off), 50) << "not silent after the sound button";
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace
