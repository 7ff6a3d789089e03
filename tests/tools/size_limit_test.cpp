// The runner and the demo under a file-size limit (ulimit -f), which fails a write as a full disk does: the
// process goes on, says once what it could not write, keeps the old files, and leaves no torn one.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/Files.h"
#include "tests/tools/RunCakegame.h"

namespace {

using cakegame_run::Result;

int count(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The command under a limit of `blocks` x 512 bytes a file.
Result limited(int blocks, const std::string& args) {
    cakegame_run::Options o;
    o.env = "ulimit -f " + std::to_string(blocks) + ";";
    return cakegame_run::run(args, o);
}

class SizeLimitTest : public cakegame_run::ScriptTest {};

TEST_F(SizeLimitTest, ATraceOverTheLimitFailsWithOneLineAndTheGameGoesOn) {
    const std::string trace = files_.path() + "/trace.jsonl";
    // 2 KB: the store file of the launch fits, eight seconds of trace do not.
    Result r = limited(4, "run " + script("wait 8\n") + " --trace " + trace + " --data " + files_.path() +
                              "/data --verbose");
    EXPECT_EQ(r.status, 0) << r.tail();
    EXPECT_EQ(count(r.out, "cannot write the trace " + trace), 1) << r.tail();
    EXPECT_EQ(count(r.out, "the trace " + trace + " could not be written whole"), 1) << r.tail();
    EXPECT_LE(std::filesystem::file_size(trace), 2048u);
    EXPECT_TRUE(std::filesystem::exists(files_.path() + "/data/shared_prefs/settings.xml"));
}

TEST_F(SizeLimitTest, AStoreWriteOverTheLimitKeepsTheOldFile) {
    const std::string data = files_.path() + "/data";
    const std::string store = data + "/shared_prefs/settings.xml";
    ASSERT_EQ(cakegame_run::run("run " + script("wait 1\n") + " --data " + data).status, 0);
    const std::string before = testsupport::readFile(store);
    ASSERT_GT(before.size(), 512u);
    // 512 bytes: no store file of the game fits; the one written without the limit stays as it was.
    Result r = limited(1, "run " + script("wait 8\n") + " --data " + data + " --verbose");
    EXPECT_EQ(r.status, 0) << r.tail();
    EXPECT_EQ(count(r.out, "cannot write " + store), 1) << r.tail();
    EXPECT_EQ(testsupport::readFile(store), before);
}

TEST_F(SizeLimitTest, TheDemoOnAFullDiskSaysWhatItCouldNotWriteAndFails) {
    // 512 bytes: no screenshot, trace, photo or page of the demo fits. 128 KB: the page, the traces and some
    // screenshots do, others not.
    for (int blocks : {1, 256}) {
        const std::string out = files_.path() + "/demo-" + std::to_string(blocks);
        Result r = limited(blocks, "demo --out " + out);
        EXPECT_NE(r.status, 0) << r.tail();
        EXPECT_EQ(r.out.find("screenshots, traces and index.html in"), std::string::npos) << r.tail();
        EXPECT_NE(r.out.find("FAILED"), std::string::npos) << r.tail();
        if (blocks == 1) {
            for (const char* file : {"cake-making-00.png", "cake-making.trace.jsonl", "index.html"})
                EXPECT_NE(r.out.find("cannot write " + out + "/" + file), std::string::npos) << file << "\n"
                                                                                             << r.tail();
            // Nothing torn: every output is whole or absent.
            for (const auto& e : std::filesystem::directory_iterator(out))
                ADD_FAILURE() << "left behind: " << e.path();
            continue;
        }
        // The page links only what is there.
        const std::string page = testsupport::readFile(out + "/index.html");
        ASSERT_FALSE(page.empty()) << r.tail();
        const std::regex link(R"re((src|href)="([^"#][^"]*)")re");
        int links = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), link), end; it != end; ++it, ++links)
            EXPECT_TRUE(std::filesystem::exists(out + "/" + (*it)[2].str())) << (*it)[2].str();
        EXPECT_GT(links, 4);
    }
}

}  // namespace
