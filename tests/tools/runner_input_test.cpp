// The cakegame command given numbers, folders and paths it must refuse or resolve.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Files.h"
#include "tests/tools/RunCakegame.h"

namespace {

using cakegame_run::Result;

// The folder goes into the cwd option as given. Tests that don't care where the command runs leave
// it out and pass an empty string on.
Result run(const std::string& args, const std::string& cwd = "") {
    cakegame_run::Options o;
    o.cwd = cwd;
    return cakegame_run::run(args, o);
}

class RunnerInputTest : public cakegame_run::ScriptTest {};

TEST_F(RunnerInputTest, NumbersOutOfBoundsAreScriptErrorsNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"wait 1e8\n", ":1: '1e8' is out of range: SECONDS from 0 to 3600"},
        {"wait 1\nwait 1e300\n", ":2: '1e300' is out of range"},
        {"wait 1e400\n", ":1: '1e400' is out of range"},
        {"frames 99999999999\n", ":1: '99999999999' is out of range: N from 0 to 108000"},
        {"frames -5\n", ":1: '-5' is out of range"},
        {"drag 10 10 20 20 1e9\n", ":1: '1e9' is out of range: SECONDS from 0 to 60"},
        {"drag 1e9 10 20 20\n", ":1: '1e9' is out of range: a coordinate"},
        {"tap nan 5\n", ":1: 'nan' is not a number"},
        {"net-wait 1e300\n", ":1: '1e300' is out of range: SECONDS from 0 to 600"},
        {"key 99999999999\n", ":1: '99999999999' is out of range: CODE from 0 to 65535"},
        {"accel 0 1e39 0\n", ":1: '1e39' is out of range: a reading"},
        {"drag-node a b -1\n", ":1: the time must not be negative"},
    };
    for (const auto& c : cases) {
        // The scripts run through one shared helper, so without this note a failure would not tell
        // which row it came from.
        SCOPED_TRACE(c.text);
        expectRefused("run " + script(c.text), c.message);
    }
    // The bounds themselves are accepted.
    Result edge = run("run " + script("frames 0\nwait 0\ndrag -100000 0 100000 640 0\nkey 65535\nnet-wait 0\n"));
    // All five commands share one script, so a single refused bound makes the status nonzero, and
    // the printed output then shows which line it was.
    EXPECT_EQ(edge.status, 0) << edge.out;
}

// The numbers sit just past an edge or are only partly numeric. 4294967296 is one more than the
// largest 32-bit value and would wrap to the valid seed 0 if it were cut down; 12abc must not be
// read as 12.
TEST_F(RunnerInputTest, BadOptionsAndScriptFilesEndWithStatusTwo) {
    std::filesystem::create_directories(files_.path() + "/folder");
    // This folder exists and even has a scenes folder, but an empty one, so the refusal has to
    // come from looking inside it and not just from a missing path.
    std::filesystem::create_directories(files_.path() + "/no-pack/scenes");
    struct Case {
        // Held as a std::string because several rows are joined from temporary paths; a const
        // char* into such a temporary would dangle once the table is built.
        std::string args;
        const char* says;
    } cases[] = {
        {"monkey --events 99999999999", "bad --events '99999999999' (expected a whole number from 1 to 10000000)"},
        {"monkey --events 0", "bad --events '0'"},
        {"monkey --events 12abc", "bad --events '12abc'"},
        {"monkey --seed abc", "bad --seed 'abc' (expected a whole number from 0 to 4294967295)"},
        {"monkey --seed -1", "bad --seed '-1'"},
        {"monkey --seed 4294967296", "bad --seed '4294967296'"},
        {"run " + files_.path() + "/folder", "it is a folder, not a script file"},
        {"run " + files_.path() + "/absent.txt", "cannot read"},
        {"run " + script("wait 1\n") + " --assets " + files_.path() + "/no-pack", "no asset pack there"},
        {"run " + script("wait 1\n") + " --assets " + files_.path() + "/absent", "no asset pack there"},
    };
    for (const auto& c : cases) expectRefused(c.args, c.says);
}

// Ties the help text to the limits that the tests above enforce, so changing a limit means
// changing the help as well.
TEST_F(RunnerInputTest, HelpStatesTheBounds) {
    EXPECT_NE(run("--help").out.find("events 1 to 10000000"), std::string::npos);
    EXPECT_NE(run("run --help").out.find("wait S up to 3600"), std::string::npos);
}

TEST_F(RunnerInputTest, RelativePathsCountFromTheWorkingFolder) {
    namespace fs = std::filesystem;
    std::string cwd = files_.path() + "/work";
    fs::create_directories(cwd);
    // The link gives the pack a short name that exists just inside the working folder, so
    // "--assets pack" works only if it is resolved from there.
    fs::create_directory_symlink(CAKE_ASSET_DIR, cwd + "/pack");
    // Seven seconds are enough for the loading screen to finish and the main menu to appear, which
    // the trace must show.
    Result r = run("run " + script("wait 7\n") + " --assets pack --data data --trace trace.jsonl", cwd);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = testsupport::readFile(cwd + "/trace.jsonl");
    // The pack was found: the loading screen's animation played and the main menu came.
    EXPECT_NE(text.find("\"name\":\"loadingAni\""), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("\"ev\":\"scene\",\"name\":\"MainMenu\""), std::string::npos) << text.substr(0, 400);
    // The trace above and this file cover the other two relative options: both must land in the
    // working folder.
    EXPECT_TRUE(fs::exists(cwd + "/data/shared_prefs/settings.xml"));
}

}  // namespace
