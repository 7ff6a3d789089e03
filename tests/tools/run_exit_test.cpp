// `cakegame run` when the game ends itself: the exit dialog's "yes" ends the run with the game's status,
// the trace closes with that exit, and a temporary data folder it made is gone afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

namespace {

using cakegame_run::Result;

Result runIn(const std::string& tmpdir, const std::string& args) {
    cakegame_run::Options o;
    o.env = "TMPDIR=" + tmpdir;
    return cakegame_run::run(args, o);
}

// To the main menu, the back key, "yes" once the dialog is in; the last lines must never run.
constexpr const char* kQuitScript =
    "wait 7.5\n"
    "back\n"
    "wait 1.5\n"
    "tap 370 235\n"
    "wait 1\n"
    "tap-node no-such-node\n";

TEST(RunExit, TheGameEndingItselfRemovesTheTemporaryDataFolder) {
    testsupport::ScratchDir tmp, files;
    std::ofstream(files.file("quit.txt")) << kQuitScript;
    Result r = runIn(tmp.path(), "run " + files.file("quit.txt") + " --trace " + files.file("trace.jsonl"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(tmp.list().empty()) << "left behind in TMPDIR: " << (tmp.list().empty() ? "" : tmp.list()[0]);

    std::ifstream in(files.file("trace.jsonl"));
    std::string line, last;
    int exits = 0;
    while (std::getline(in, line)) {
        if (line.find("\"ev\":\"exit\"") != std::string::npos) ++exits;
        last = line;
    }
    EXPECT_EQ(exits, 1);
    EXPECT_NE(last.find("\"ev\":\"exit\",\"code\":0"), std::string::npos) << last;
}

TEST(RunExit, AGivenDataFolderKeepsTheStoreTheGameWrote) {
    testsupport::ScratchDir tmp, files;
    std::ofstream(files.file("quit.txt")) << kQuitScript;
    Result r = runIn(tmp.path(), "run " + files.file("quit.txt") + " --data " + files.file("data"));
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string text = testsupport::readFile(files.file("data/shared_prefs/settings.xml"));
    EXPECT_NE(text.find("<boolean name=\"exitVisible\" value=\"false\""), std::string::npos) << text;
}

}  // namespace
