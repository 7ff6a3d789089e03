// An installed cakegame brings its scripts and its pack along: installed into a prefix, that prefix moved,
// the demo runs from an unrelated folder and plays the installed scripts, not the source tree's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

namespace fs = std::filesystem;

namespace {

TEST(InstalledCakegame, DemoRunsFromAMovedPrefixWithTheInstalledScripts) {
    testsupport::ScratchDir tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path prefix = fs::path(tmp.path()) / "prefix";
    const std::string build = fs::path(CAKEGAME_BIN).parent_path().string();
    ASSERT_EQ(std::system(("cmake --install '" + build + "' --prefix '" + prefix.string() + "' > /dev/null").c_str()),
              0);

    // Moved after installing: nothing may depend on where it was installed.
    const fs::path moved = fs::path(tmp.path()) / "moved";
    fs::rename(prefix, moved);
    const fs::path bin = moved / "bin/cakegame";
    const fs::path scripts = moved / "share/cakegame/scripts";
    ASSERT_TRUE(fs::exists(bin));
    ASSERT_TRUE(fs::is_directory(moved / "share/cakegame/assets/scenes"));

    // A mark only the installed copy has; the demo's page captions its last shot from the script's comments.
    const std::string mark = "played from the installed copy";
    std::ofstream(scripts / "cake_making.txt", std::ios::app) << "wait 0.1   # " << mark << "\n";

    fs::create_directories(fs::path(tmp.path()) / "elsewhere");
    cakegame_run::Options o;
    o.bin = bin.string();
    o.cwd = (fs::path(tmp.path()) / "elsewhere").string();
    auto r = cakegame_run::run("demo --out out", o);
    ASSERT_EQ(r.status, 0) << r.tail();
    EXPECT_NE(r.out.find("4 of 4 activities played to their end"), std::string::npos) << r.tail();
    const std::string page = testsupport::readFile(fs::path(o.cwd) / "out/index.html");
    EXPECT_NE(page.find(mark), std::string::npos) << "the demo did not play the installed scripts";
}

}  // namespace
