// What a host's recording writes: each input after the frames before it, numbers that read back exactly, a
// comment for what a script cannot hold, and the last frames even when the host never ends the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "engine/platform/ScriptRecorder.h"
#include "tests/support/ScratchDir.h"

namespace {

using Phase = stage::EventDispatcher::TouchPhase;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScriptRecorder, WritesTheSessionAsAScript) {
    testsupport::ScratchDir dir;
    const std::string path = dir.file("session.txt");
    const float reading = 0.1f;  // the game hears it as this float widened to a double
    {
        stage::ScriptRecorder r;
        std::string error;
        ASSERT_TRUE(r.open(path, "a test", " --set 'a=b'", "a note", error)) << error;
        for (int i = 0; i < 3; ++i) r.frameDone();
        r.touch(Phase::Began, 0, {300.28125f, 200.546875f});
        r.touch(Phase::Moved, 1, {10, 10});  // a second finger
        r.touch(Phase::Moved, 0, {320.00006103515625f, -0.f});
        r.frameDone();
        r.touch(Phase::Ended, 0, {1e9f, 5});
        r.touch(Phase::Cancelled, 0, {1, 2});
        r.acceleration(reading, -9.81, 0);
        r.acceleration(std::numeric_limits<double>::infinity(), 0, 0);
        r.key(6);
        r.key(70000);
        r.lifecycle(true);
        r.frameDone();
        r.frameDone();
        r.lifecycle(false);
        r.frameDone();
    }  // the host ended without ending the game: the frame run since the last input is still written
    const std::string heading = "# recorded by a test; replay it with:\n#   cakegame run " + path + " --set 'a=b'\n";
    const char* body =
        "# a note\n"
        "frames 3\n"
        "down 300.28125 200.546875\n"
        "# a second finger was used here; the script keeps only the first\n"
        "move 320.00006103515625 0\n"
        "frames 1\n"
        "# a touch (up) the script cannot hold was left out\n"
        "cancel 1 2\n"
        "accel 0.10000000149011612 -9.81 0\n"
        "# an accelerometer reading the script cannot hold was left out\n"
        "back\n"
        "# key 70000, which the script cannot hold, was left out\n"
        "background\n"
        "frames 2\n"
        "foreground\n"
        "frames 1\n";
    EXPECT_EQ(readFile(path), heading + body);
    EXPECT_EQ(std::strtod("0.10000000149011612", nullptr), static_cast<double>(reading));
}

TEST(ScriptRecorder, AFileThatCannotBeWrittenIsAnError) {
    stage::ScriptRecorder r;
    std::string error;
    EXPECT_FALSE(r.open("/nonexistent-folder/session.txt", "a test", "", "", error));
    EXPECT_NE(error.find("cannot write /nonexistent-folder/session.txt"), std::string::npos) << error;
    EXPECT_FALSE(r.isOpen());
}

}  // namespace
