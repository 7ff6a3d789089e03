// What the player's speakers would get, checked for real: SDL's disk audio driver writes the mixed samples
// to a file while the main menu plays in a window. The pack's music and selection sound are swapped for two
// pure tones (220 Hz and 2500 Hz), so that each can be told apart in the mix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/player/XSession.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using xsession::Json;

constexpr double kRate = 44100;
constexpr size_t kFrameBytes = 4;  // 16-bit stereo, as the mixer opens the device

size_t bytesFor(double seconds) { return static_cast<size_t>(seconds * kRate) * kFrameBytes; }

// The left channel of [from, from + seconds) of the file, as written so far.
std::vector<double> samples(const std::string& file, size_t from, double seconds) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<char> raw(bytesFor(seconds));
    in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
    std::vector<double> left;
    for (size_t i = 0; i + kFrameBytes <= static_cast<size_t>(in.gcount()); i += kFrameBytes) {
        int16_t v;
        std::memcpy(&v, raw.data() + i, sizeof v);
        left.push_back(v);
    }
    return left;
}

// The amplitude of one frequency in the samples (Goertzel), in sample units.
double amplitude(const std::vector<double>& s, double hz) {
    double w = 2 * M_PI * hz / kRate, c = 2 * std::cos(w), a = 0, b = 0;
    for (double x : s) {
        double n = x + c * a - b;
        b = a;
        a = n;
    }
    double re = a - b * std::cos(w), im = b * std::sin(w);
    return s.empty() ? 0 : 2 * std::sqrt(re * re + im * im) / static_cast<double>(s.size());
}

double peak(const std::vector<double>& s) {
    double m = 0;
    for (double x : s) m = std::max(m, std::fabs(x));
    return m;
}

size_t fileSize(const std::string& f) {
    std::error_code ec;
    auto n = fs::file_size(f, ec);
    return ec ? 0 : static_cast<size_t>(n);
}

TEST(DiskAudio, MusicPlaysTheSoundButtonSilencesItAndAnEffectIsMixedOverIt) {
    testsupport::ScratchDir dir;
    std::string pack = dir.file("pack"), out = dir.file("mixed.raw");
    fs::copy(CAKE_ASSET_DIR, pack, fs::copy_options::recursive);
    const std::string tones = std::string(CAKE_TEST_DIR) + "/player/sounds/";
    fs::copy_file(tones + "music220.mp3", pack + "/sounds/bg.mp3", fs::copy_options::overwrite_existing);
    fs::copy_file(tones + "effect2500.mp3", pack + "/sounds/selection.mp3", fs::copy_options::overwrite_existing);

    xsession::Display display;
    std::string why;
    ASSERT_TRUE(display.start(why)) << why;
    xsession::Player p(display, dir.file("play.jsonl"));
    ASSERT_TRUE(p.start({"--start", "menu", "--assets", pack, "--data", dir.file("data")},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + out}))
        << "no window appeared";
    ASSERT_TRUE(
        p.waitForTrace([](const Json& l) { return l["ev"] == "effect" && l["file"] == "sounds/welcome.mp3"; }));
    // The welcome tune is over after a second; then only the music sounds.
    size_t settled = fileSize(out) + bytesFor(1.5);
    ASSERT_TRUE(xsession::waitFor([&] { return fileSize(out) >= settled; })) << "the device writes nothing";

    auto music = samples(out, settled - bytesFor(0.5), 0.5);
    EXPECT_GT(amplitude(music, 220), 2000) << "silent while the music plays";
    EXPECT_LT(amplitude(music, 2500), 300);

    // A touch anywhere plays the selection sound, over the music.
    size_t before = fileSize(out);
    p.click(120, 600);
    ASSERT_TRUE(
        p.waitForTrace([](const Json& l) { return l["ev"] == "effect" && l["file"] == "sounds/selection.mp3"; }));
    ASSERT_TRUE(xsession::waitFor([&] { return fileSize(out) >= before + bytesFor(0.8); }));
    auto mixed = samples(out, before, 0.8);
    EXPECT_GT(amplitude(mixed, 2500), 1000) << "the effect is not in the mix";
    EXPECT_GT(amplitude(mixed, 220), 2000) << "the music stopped under the effect";

    // The sound button switches the music off: after its own click sound, nothing.
    before = fileSize(out);
    p.click(680, 40);
    ASSERT_TRUE(p.waitForTrace([](const Json& l) { return l["ev"] == "music_volume" && l["value"] == 0.0; }))
        << "the sound button did not answer";
    ASSERT_TRUE(xsession::waitFor([&] { return fileSize(out) >= before + bytesFor(1.5); }));
    auto off = samples(out, before + bytesFor(1.0), 0.5);
    ASSERT_FALSE(off.empty());
    EXPECT_LT(peak(off), 50) << "not silent after the sound button";
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace
