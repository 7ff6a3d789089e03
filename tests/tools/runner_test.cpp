// The cakegame command as a user runs it: scripts, trace, exit status and messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Files.h"
#include "tests/tools/RunCakegame.h"

namespace {

using cakegame_run::Result;
Result run(const std::string& args) { return cakegame_run::run(args); }

class RunnerTest : public cakegame_run::ScriptTest {
protected:
    // The ordered JSON type keeps fields in the order they were written, which the check on the
    // first key relies on; the plain json type would sort them by name.
    std::vector<nlohmann::ordered_json> traceOf(const std::string& out) { return cakegame_run::traceLines(out); }
};

// With "--trace -" the trace comes back in the command's own output, so it is parsed from there
// and no file is needed. The test pins down what a start of the game looks like: the first store
// writes, the loading animation, the change at 6 seconds and the unlocking of touch at 6.5.
TEST_F(RunnerTest, LoadingScreenTraceOfEightSeconds) {
    Result r = run("run " + script("wait 8\n") + " --trace -");
    ASSERT_EQ(r.status, 0) << r.out;
    auto lines = traceOf(r.out);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> launchKeys;
    for (const auto& l : lines) {
        // This has to come before the lookups below: reading an absent key with [] from a const
        // JSON object is undefined, and the assertion leaves the test first. Fields such as name
        // and key are likewise read only after ev has shown which kind of event it is.
        ASSERT_TRUE(l.contains("t") && l.contains("f") && l.contains("ev"));
        EXPECT_EQ(l.begin().key(), "t");  // field order is part of the interface
        // Frame 0 separates the writes made at launch from later ones to the same keys.
        if (l["ev"] == "store" && l["f"] == 0) launchKeys.push_back(l["key"]);
    }
    // The order counts as well as the names, and the keys are compared letter for letter.
    std::vector<std::string> expected = {"rulesMetaResponce",
                                         "rulesExitMetaResponce",
                                         "exitImagePath",
                                         "adImagePath",
                                         "newImagePath",
                                         "laodingImages",
                                         "downloadAdImageComplete",
                                         "downloadExitImageComplete",
                                         "downloadThumbImageComplete",
                                         "touchState",
                                         "downloadBigBanner",
                                         "downloadmoreapps",
                                         "dDone",
                                         "exitVisible"};
    // Without this check the range below could run past the end of a shorter list. Only the first
    // 14 writes are compared, so more may follow on frame 0.
    ASSERT_GE(launchKeys.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(launchKeys.begin(), launchKeys.begin() + expected.size()), expected);
    bool loadingAni = false, empty = false, unlock = false;
    for (const auto& l : lines) {
        // This flag and the next take the result of the last matching event, so a second
        // loadingAni later in the run would turn the first back to false. The unlock flag stays
        // true once set. The times can be compared exactly because 0.0, 6.0 and 6.5 have exact
        // binary values.
        if (l["ev"] == "anim" && l["name"] == "loadingAni") loadingAni = l["t"] == 0.0 && l["loop"] == true;
        if (l["ev"] == "anim" && l["name"] == "Empty") empty = l["t"] == 6.0;
        if (l["ev"] == "store" && l["key"] == "touchState" && l["value"] == true && l["t"] == 6.5) unlock = true;
    }
    EXPECT_TRUE(loadingAni);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(unlock);
    EXPECT_EQ(lines.back()["ev"], "exit");
    EXPECT_EQ(lines.back()["code"], 0);
}

TEST_F(RunnerTest, BadScriptLinesEndTheRunWithStatusTwoAndNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"wait 1\njump 3\n", ":2: unknown command 'jump'"},
        {"# comment\n\ntap 10\n", ":3: expected: tap X Y"},
        {"wait soon\n", ":1: 'soon' is not a number"},
        {"frames 1.5\n", ":1: '1.5' is not a whole number"},
        {"wait -1\n", ":1: the time must not be negative"},
        {"wait 1\ntap-node NoSuchNode\n", ":2: no node 'NoSuchNode' in the running scene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        expectRefused("run " + script(c.text), c.message);
    }
}

// Asking for help is a success with status 0, even for run without a script, while run alone is
// refused with status 2 for lacking one. The table mixes both outcomes, so the status is part of
// each row.
TEST_F(RunnerTest, OptionsAndHelp) {
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "usage: cakegame COMMAND"},
        {"run --help", 0, "drag X1 Y1 X2 Y2"},
        {"run " + script("wait 1\n") + " --screen big", 2, "bad --screen 'big'"},
        {"run " + script("wait 1\n") + " --set colour=red", 2, "bad --set 'colour=red'"},
        {"run " + script("wait 1\n") + " --bogus", 2, "unknown option --bogus"},
        {"run", 2, "expected one SCRIPT"},
        {"fly", 2, "unknown command 'fly'"},
    };
    for (const auto& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << " -> " << r.out;
    }
}

TEST_F(RunnerTest, CheckAssetsPassesOnTheBundledPackAndNamesWhatIsMissing) {
    Result ok = run("check-assets");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("nothing missing"), std::string::npos);
    // A readable scene with a root but no animations: the checker gets past parsing and can report
    // the animation itself as missing. It is the only file in this pack, so exitMenu.csb must be
    // reported as a missing file.
    files_.write("pack/scenes/loadingSc.csb", "{\"root\": {\"name\": \"x\"}}");
    Result missing = run("check-assets " + files_.path() + "/pack");
    // Missing assets give status 1, which keeps them apart from a wrong command line with its
    // status 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("loadingSc.csb: missing animation \"loadingAni\""), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("exitMenu.csb: missing file"), std::string::npos);
}

TEST_F(RunnerTest, MonkeyFindsNoCrashOrBrokenInvariant) {
    // Long enough to reach every scene of the game; the seeds run side by side.
    std::vector<std::future<Result>> runs;
    for (const char* seed : {"1", "5", "7", "42"})
        runs.push_back(std::async(std::launch::async,
                                  [seed] { return run(std::string("monkey --events 1500 --seed ") + seed); }));
    for (auto& f : runs) {
        Result r = f.get();
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("no crash"), std::string::npos) << r.out;
    }
}

TEST_F(RunnerTest, MonkeyPlaysEveryActivityToItsEndAndSaysWhatItReached) {
    Result r = run("monkey --events 1200 --seed 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("reached 8 scenes"), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("([0-9]+) of the pack's ([0-9]+) animations"))) << r.out;
    // The animation counts are compared with each other and not with fixed numbers, so the pack
    // can gain animations without a change here. The scene and activity counts above and below are
    // fixed and must follow the game.
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_LE(std::stoi(m[1]), std::stoi(m[2]));
    EXPECT_NE(r.out.find("4 of 4 activities played to their end"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, MonkeyPlaysTheSameSessionForTheSameSeed) {
    std::string a = files_.path() + "/a.jsonl", b = files_.path() + "/b.jsonl";
    ASSERT_EQ(run("monkey --events 400 --seed 4 --trace " + a).status, 0);
    ASSERT_EQ(run("monkey --events 400 --seed 4 --trace " + b).status, 0);
    const std::string ta = testsupport::readFile(a), tb = testsupport::readFile(b);
    // Two empty traces would be equal too, so the size is checked first.
    EXPECT_GT(ta.size(), 1000u);
    // Compared as a plain condition because EXPECT_EQ would print both whole traces on a mismatch.
    EXPECT_TRUE(ta == tb) << "the traces of two runs with seed 4 differ";
}

TEST_F(RunnerTest, DemoPlaysEveryActivityToItsEnd) {
    std::string out = files_.path() + "/demo";
    Result r = run("demo --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("4 of 4 activities played to their end"), std::string::npos) << r.out;
    for (const char* name : {"cake-making", "shopping", "cupcake-and-juice", "cake-decoration"}) {
        EXPECT_TRUE(std::filesystem::exists(out + "/" + name + "-00.png")) << name;
        std::ifstream trace(out + "/" + name + ".trace.jsonl");
        // After the loop last holds the final line of the trace. If the file could not be opened
        // it stays empty and the check below fails, so a missing trace is noticed too.
        std::string last, line;
        while (std::getline(trace, line)) last = line;
        EXPECT_NE(last.find("\"ev\":\"exit\",\"code\":0"), std::string::npos) << name << ": " << last;
    }
}

TEST_F(RunnerTest, DataFolderKeepsTheStoreBetweenRuns) {
    std::string data = files_.path() + "/data";
    ASSERT_EQ(run("run " + script("wait 1\n") + " --data " + data).status, 0);
    // Read after the command has ended, so the store must have been written to the given folder
    // and left there.
    const std::string xml = testsupport::readFile(data + "/shared_prefs/settings.xml");
    EXPECT_NE(xml.find("<boolean name=\"dDone\" value=\"false\" />"), std::string::npos) << xml;
}

TEST_F(RunnerTest, DumpWritesTheSceneGraph) {
    std::string out = files_.path() + "/dump.json";
    Result r = run("run " + script("wait 1\ndump " + out + "\n"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(out);
    // Parsing with exceptions turned off gives a discarded value for bad text, so the assertion
    // below reports it instead of an exception ending the test.
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    // One second of waiting is 30 frames.
    EXPECT_EQ(j["frame"], 30);
    EXPECT_EQ(j["scene"]["children"][0]["type"], "Splash");
}

}  // namespace
