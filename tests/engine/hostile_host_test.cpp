// A careless or hostile host: refusals that it may repeat at any rate stay one line a second, pointer ids and
// surface sizes of any value leave the engine bounded, options with a NUL are refused, a trace that cannot be
// written says so once.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessPlatform.h"
#include "engine/backends/jni/JniPlatform.h"
#include "engine/base/Log.h"
#include "engine/base/LogLimit.h"
#include "engine/base/PixelSize.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/View.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/HostInput.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/Platform.h"
#include "engine/render/software/Offscreen.h"
#include "engine/render/software/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/support/ScratchDir.h"

namespace {

using stage::Engine;
using Phase = stage::HostInput::Phase;

// Resumes one character after each match starts, so overlapping matches count too: "aa" in "aaa"
// gives 2.
int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The log lines written while `f` runs, with a clock the test moves.
class LoggedTest : public ::testing::Test {
protected:
    // Logging has to be on, since the tests judge the engine by the lines it writes to stderr. The
    // limiter's clock reads `now` through `this`, so adding to `now` is all a test does to let
    // time pass.
    void SetUp() override {
        stage::setLogQuiet(false);
        stage::setLogLimitClock([this] { return now; });
    }
    void TearDown() override {
        // The installed clock points into this fixture and has to go before the fixture does. The
        // engine is stopped here as well, while `data_`, its writable directory, still exists.
        stage::setLogLimitClock({});
        if (Engine::running()) Engine::shutdown();
    }
    // `f` runs as its own function, so a failed ASSERT inside it leaves only `f`, and the calling
    // test goes on. Captures cannot nest: gtest allows one stderr capture at a time.
    template <class F>
    std::string logOf(F&& f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    enum class Kind { Headless, JavaHost };
    // As the runner and the Java natives of the desktop build start it.
    void start(Kind kind, int w = 960, int h = 640) {
        // Only the JavaHost kind draws through the offscreen renderer, which is what
        // `readOffscreenARGB` reads back; a test that checks pixels has to start that one.
        stage::EngineConfig c;
        c.assetRoot = CAKE_ASSET_DIR;
        c.writableDir = data_.path();
        const stage::Size surface{float(w), float(h)};
        if (kind == Kind::Headless) Engine::start(c, std::make_unique<stage::HeadlessPlatform>(surface));
        else
            Engine::start(c, std::make_unique<stage::JniPlatform>(
                                 surface, []() -> stage::FrameRenderer* { return stage::offscreenRenderer(); },
                                 nullptr));
    }
    // In seconds, and it stands still unless a test moves it, so all refusals of one kind in a
    // test fall in the same second.
    double now = 100;
    testsupport::ScratchDir data_;
};

TEST_F(LoggedTest, ARefusalIsLoggedOnceASecondPerKind) {
    std::string log = logOf([&] {
        // The first call is written and the other 799 are held back. The call at +0.999 s is still
        // inside the second and makes 800, the number that the next written line reports.
        for (int i = 0; i < 800; ++i) STAGE_LOGE_LIMITED("T", "off thread", "frame refused");
        STAGE_LOGE_LIMITED("T", "bad size", "size refused");  // another kind has a line of its own
        now += 0.999;
        STAGE_LOGE_LIMITED("T", "off thread", "frame refused");
    });
    EXPECT_EQ(count(log, "frame refused"), 1) << log;
    EXPECT_EQ(count(log, "size refused"), 1) << log;
    log = logOf([&] {
        now += 0.001;
        STAGE_LOGE_LIMITED("T", "off thread", "frame refused");
    });
    EXPECT_EQ(log, "E/T: frame refused (800 more held back)\n");
}

TEST(PixelSize, ProductsAreCheckedInSixtyFourBits) {
    const struct {
        int64_t w, h, bpp;
        // An expected 0 means refused: a side or pixel size below 1, or a product over `limit`.
        // For example 46341 x 46341 is 2147488281 pixels, which would already wrap in a signed
        // 32-bit int. INT_MAX squared times 4 still fits in 64 bits, so only the limit decides
        // that case.
        uint64_t limit, bytes;
    } cases[] = {
        {8192, 8192, 4, INT32_MAX, 268435456},
        {46341, 46341, 4, INT32_MAX, 0},  // the first square over 2^31 pixels
        {INT_MAX, INT_MAX, 4, INT32_MAX, 0},
        {INT_MAX, INT_MAX, 4, UINT64_MAX, 18446744056529682436ull},
        {0, 100, 4, INT32_MAX, 0},
        {-1, -1, 4, INT32_MAX, 0},
        {1, 1, 0, INT32_MAX, 0},
        {INT64_MAX, 3, 1, UINT64_MAX, 0},  // past 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(stage::pixelBufferBytes(c.w, c.h, c.bpp, c.limit), c.bytes) << c.w << " x " << c.h;
    // Both ends of the range for a side: 8192 passes, 8193 and 0 do not.
    EXPECT_TRUE(stage::surfaceSizeOk(8192, 1));
    EXPECT_FALSE(stage::surfaceSizeOk(8193, 1));
    EXPECT_FALSE(stage::surfaceSizeOk(1, 0));
}

TEST_F(LoggedTest, ASurfaceOutOfRangeIsRefusedAndTheLastOneKept) {
    start(Kind::JavaHost, 64, 48);
    Engine::get().director().runWithScene(stage::Scene::create());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN is in the list because every ordered comparison with it is false, so a check that only
    // looks for "too small" or "too large" would let it through.
    const stage::Size refused[] = {{46341, 46341}, {float(INT_MAX), float(INT_MAX)},
                                   {8193, 100},    {100, 8193},
                                   {0, 100},       {-1, -1},
                                   {nan, 100},     {inf, inf}};
    std::string log = logOf([&] {
        for (stage::Size s : refused) {
            Engine::get().resizeSurface(s);
            // Checked after each refusal, with a frame run as well, so a bad size that slips in is
            // named by its own case and not hidden by the next one.
            EXPECT_EQ(Engine::get().platform().surfaceSize(), stage::Size(64, 48)) << s.width << " x " << s.height;
            EXPECT_TRUE(Engine::get().runFrame());
        }
    });
    // Eight refusals but one line, as the clock does not move between them.
    EXPECT_EQ(count(log, "ignored a surface"), 1) << log;
    std::vector<uint32_t> pixels(64 * 48);
    EXPECT_TRUE(stage::readOffscreenARGB(pixels.data(), pixels.size())) << "the last good surface still draws";
    Engine::get().resizeSurface({8192, 16});  // the cap itself is a surface
    EXPECT_TRUE(Engine::get().runFrame());
    pixels.resize(8192 * 16);
    EXPECT_TRUE(stage::readOffscreenARGB(pixels.data(), pixels.size()));
}

TEST_F(LoggedTest, TouchesAreKeptInABoundedTable) {
    start(Kind::Headless);
    int began = 0, ended = 0;
    auto listener = stage::TouchListener::create();
    // Returning true claims the touch, so its end is reported to this listener as well.
    listener->onTouchBegan = [&](stage::Touch*, stage::Event*) {
        ++began;
        return true;
    };
    listener->onTouchEnded = [&](stage::Touch*, stage::Event*) { ++ended; };
    Engine::get().events().addEventListenerWithFixedPriority(listener, -1);
    auto& in = Engine::get().input();
    const size_t bound = stage::HostInput::kMaxTouches;
    std::string log = logOf([&] {
        // Ids as a hostile host sends them: every one new, never lifted; moves and ups of ids never down.
        for (int id = 0; id < 100000; ++id) {
            // The three id ranges never meet: downs are 0 or above, moves run from -1 to -100000,
            // ups start at INT_MIN. No up can therefore free a place, and the table fills with the
            // first `bound` ids. The largest product, 99999 * 7919, still fits in an int.
            in.touch(Phase::Began, id * 7919, {10, 10});
            in.touch(Phase::Moved, -id - 1, {20, 20});
            in.touch(Phase::Ended, INT_MIN + id, {20, 20});
        }
    });
    EXPECT_EQ(in.touchesDown(), bound);
    EXPECT_EQ(began, int(bound)) << "the pointers beyond the table are dropped";
    EXPECT_EQ(count(log, "dropped"), 1) << log;
    // An up frees its place for the next new pointer; a cancel does too.
    in.touch(Phase::Ended, 0, {10, 10});
    // Id 0 was the first pointer down, so it holds a place. The count of exactly 1 also shows that
    // the 100000 ups of unknown ids reached no listener.
    EXPECT_EQ(ended, 1);
    // 7919 is the second pointer of the loop. With the up before it two places are free, so both
    // new pointers below get in and `began` ends at `bound` + 2.
    in.touch(Phase::Cancelled, 7919, {10, 10});
    in.touch(Phase::Began, 424242, {10, 10});
    in.touch(Phase::Began, 424243, {10, 10});
    EXPECT_EQ(began, int(bound) + 2);
    EXPECT_EQ(in.touchesDown(), bound);
    in.cancelAll();
    EXPECT_EQ(in.touchesDown(), 0u);
}

TEST(HostOptionsNul, AnOptionHoldingANulIsRefused) {
    stage::HostOptions o;
    std::string error;
    // The length is given because a plain C string would stop at the NUL: 9 characters, the NUL
    // and 10 more make 20. Code that reads the value as a C string would see only "/tmp/data".
    const std::string cut("/tmp/data\0/../../etc", 20);
    // The NUL sits in an option's value, in the option's own name and in the text of a setting.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--data", cut}, std::vector<std::string>{std::string("--verbose\0", 10)},
          std::vector<std::string>{"--set", std::string("a=b\0c", 5)}}) {
        EXPECT_FALSE(stage::parseHostOptions(args, o, error)) << args[0];
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    }
}

TEST_F(LoggedTest, ATraceThatCannotBeWrittenSaysSoOnce) {
    // With a flush per line the write fails at the first line; without it, only when the buffer
    // fills or at the close. Both ways have to end in one message and a failed close.
    for (bool flushEachLine : {true, false}) {
        stage::trace::File file;
        // Starts as true so that the test fails if the open fails and `close` is never reached.
        bool closed = true;
        std::string log = logOf([&] {
            // On Linux /dev/full opens normally and refuses each write with "No space left on
            // device", so the error can only show after the open.
            ASSERT_TRUE(file.open("/dev/full", false, flushEachLine));
            // Enough lines to fill the stream's buffer more than once.
            for (int i = 0; i < 2000; ++i) stage::trace::emit("store", {{"key", "k"}, {"value", i}});
            closed = file.close();
        });
        EXPECT_FALSE(closed) << "flush each line " << flushEachLine;
        EXPECT_EQ(count(log, "cannot write the trace /dev/full: No space left on device"), 1) << log;
    }
}

}  // namespace
