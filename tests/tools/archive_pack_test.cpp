// The bundled pack played from a zip archive and from an APK-shaped one (the pack under assets/, beside
// the app's code), as a phone's host hands it over: the runner sees exactly what it sees in the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ZipBuilder.h"
#include "tests/tools/RunCakegame.h"

namespace {

namespace fs = std::filesystem;
using cakegame_run::Result;
using cakegame_run::run;
using testing_support::ZipBuilder;

// Each test gets its own fixture object, so both archives are built anew in a fresh folder, and
// the commands' outputs go into that same folder.
class ArchivePack : public ::testing::Test {
protected:
    // The two archives hold the pack at different depths: at the root of the zip, so its path
    // alone names the pack, and under assets/ in the APK, which therefore needs the "!/assets"
    // ending.
    void SetUp() override {
        ZipBuilder zip;
        zip.addFolder(CAKE_ASSET_DIR, "", false);
        zip.write(packZip());
        apk_ = ZipBuilder();
        apk_.add("AndroidManifest.xml", "<manifest/>", true);
        apk_.add("classes.dex", "dex\n035", true);
        apk_.add("lib/arm64-v8a/libcakegame.so", std::string(4096, '\x7f'), true);
        apk_.addFolder(CAKE_ASSET_DIR, "assets/", true);
        apk_.write(apkFile());
    }
    std::string packZip() const { return dir_.file("pack.zip"); }
    std::string apkFile() const { return dir_.file("app.apk"); }
    // What stands before "!/" is the archive's path, and what follows is the folder inside it that
    // holds the pack.
    std::string apkPack() const { return apkFile() + "!/assets"; }

    testsupport::ScratchDir dir_;
    ZipBuilder apk_;
};

// Every file the demo writes, by name.
std::map<std::string, std::string> filesIn(const std::string& dir) {
    // Keyed by bare file name, so listings of different folders can be compared whatever order the
    // iterator yields.
    std::map<std::string, std::string> files;
    for (const auto& f : fs::directory_iterator(dir)) files[f.path().filename()] = testsupport::readFile(f.path());
    return files;
}

TEST_F(ArchivePack, DemoFromAZipOrAnApkWritesWhatTheFolderWrites) {
    struct Source {
        const char* what;
        std::string assets;  // "" : the bundled folder
    } sources[] = {{"folder", ""}, {"zip", packZip()}, {"apk", apkPack()}};
    std::vector<std::future<Result>> runs;
    for (const Source& s : sources) {
        // The folder source leaves --assets out, so the command falls back to its own bundled
        // pack. Each run writes to a folder named after its source, which keeps the three parallel
        // runs apart.
        std::string args = "demo --out " + dir_.file(s.what) +
                           (s.assets.empty() ? "" : " --assets '" + s.assets + "'");
        // The lambda copies args because the string ends with this loop pass while the run may
        // still be going.
        runs.push_back(std::async(std::launch::async, [args] { return run(args); }));
    }
    // Results are taken in source order, so sources[i] names the right run. If an assertion
    // returns early, the futures left over still wait for their runs when destroyed, before the
    // fixture goes.
    for (size_t i = 0; i < runs.size(); ++i) {
        Result r = runs[i].get();
        ASSERT_EQ(r.status, 0) << sources[i].what << ": " << r.tail();
        EXPECT_NE(r.out.find("4 of 4 activities played to their end"), std::string::npos) << r.tail();
    }
    const auto folder = filesIn(dir_.file("folder"));
    size_t shots = 0, traces = 0;
    for (const auto& [name, bytes] : folder) {
        shots += name.ends_with(".png");
        traces += name.ends_with(".trace.jsonl");
    }
    // These floors keep the comparison below from passing on a nearly empty folder. There is one
    // trace for each of the four activities.
    ASSERT_GT(shots, 20u);
    ASSERT_EQ(traces, 4u);
    for (const char* what : {"zip", "apk"}) {
        const auto archived = filesIn(dir_.file(what));
        // Equal counts, together with every folder name being found below, mean the same set of
        // names; without this check an extra file would go unnoticed.
        ASSERT_EQ(archived.size(), folder.size()) << what;
        for (const auto& [name, bytes] : folder) {
            auto it = archived.find(name);
            ASSERT_NE(it, archived.end()) << what << " wrote no " << name;
            // A plain comparison inside EXPECT_TRUE keeps a failure from printing the bytes of a
            // whole picture.
            EXPECT_TRUE(it->second == bytes) << what << ": " << name << " differs from the folder's";
        }
    }
}

TEST_F(ArchivePack, MonkeyPlaysFromTheApkAndCountsThePacksAnimations) {
    // Gives -1 when the phrase is absent. Two outputs without it would compare equal, which is why
    // the count is also checked to be above zero.
    auto animations = [](const Result& r) {
        std::smatch m;
        return std::regex_search(r.out, m, std::regex("of the pack's ([0-9]+) animations")) ? std::stoi(m[1]) : -1;
    };
    // Both runs use the same seed and event count, so the source of the pack is the only
    // difference between them.
    auto fromApk = std::async(std::launch::async,
                              [&] { return run("monkey --events 300 --seed 3 --assets '" + apkPack() + "'"); });
    Result folder = run("monkey --events 300 --seed 3");
    Result apk = fromApk.get();
    ASSERT_EQ(apk.status, 0) << apk.tail();
    EXPECT_NE(apk.out.find("no crash"), std::string::npos) << apk.tail();
    EXPECT_GT(animations(apk), 0) << apk.tail();
    EXPECT_EQ(animations(apk), animations(folder));
}

TEST_F(ArchivePack, CheckAssetsReadsTheArchiveAndNamesARemovedEntry) {
    for (const std::string& pack : {packZip(), apkPack()}) {
        // The pack can be given as a plain argument or through --assets, and both forms must give
        // the same answer.
        for (const std::string& args : {"check-assets '" + pack + "'", "check-assets --assets '" + pack + "'"}) {
            Result r = run(args);
            EXPECT_EQ(r.status, 0) << args << ": " << r.out;
            EXPECT_NE(r.out.find("nothing missing"), std::string::npos) << r.out;
        }
    }
    // The same APK without one scene file.
    ZipBuilder lacking;
    lacking.add("classes.dex", "dex\n035");
    for (const auto& f : fs::recursive_directory_iterator(CAKE_ASSET_DIR)) {
        // Entry names in a zip use forward slashes, which generic_string() gives on any platform.
        const std::string rel = fs::relative(f.path(), CAKE_ASSET_DIR).generic_string();
        if (f.is_regular_file() && rel != "scenes/exitMenu.csb")
            lacking.add("assets/" + rel, testsupport::readFile(f.path()), true);
    }
    lacking.write(dir_.file("lacking.apk"));
    Result r = run("check-assets '" + dir_.file("lacking.apk") + "!/assets'");
    // Status 1 means the pack was opened and found incomplete; a pack that cannot be opened gives
    // 2, as the next test expects.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("exitMenu.csb: missing file"), std::string::npos) << r.out;
}

// A missing archive, a folder not in it, an archive without the pack or a file that is no archive: status 2
// and a message naming it, for every command that takes --assets.
TEST_F(ArchivePack, ArchivesThatHoldNoPackAreBadOptions) {
    // This archive does have an assets folder, so "!/assets" resolves and the refusal has to come
    // from the missing pack.
    ZipBuilder codeOnly;
    codeOnly.add("classes.dex", "dex\n035");
    codeOnly.add("assets/other.txt", "not the pack");
    codeOnly.write(dir_.file("code.apk"));
    const std::string text = dir_.file("notes.zip");
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(text) << "plain text, no archive";
    const std::string script = dir_.file("one.txt");
    std::ofstream(script) << "frames 1\n";
    struct Case {
        std::string assets;
        std::string says;
    } cases[] = {
        {dir_.file("missing.zip"), "no asset pack there (no folder or archive of that name)"},
        {dir_.file("missing.apk") + "!/assets", "no archive " + dir_.file("missing.apk")},
        {apkFile() + "!/res", "no folder res in " + apkFile()},
        {dir_.file("code.apk") + "!/assets", "no asset pack there (loadingSc.csb not found)"},
        {text, text + " is not a zip archive"},
    };
    for (const Case& c : cases) {
        // The std::string wrappers give all four list elements one type, which the loop over a
        // braced list needs.
        for (const std::string& command : {"run " + script, std::string("demo --out ") + dir_.file("d"),
                                           std::string("monkey --events 5"), std::string("play")}) {
            SCOPED_TRACE(command + " --assets " + c.assets);
            Result r = run(command + " --assets '" + c.assets + "'");
            EXPECT_EQ(r.status, 2) << r.out;
            EXPECT_NE(r.out.find("bad --assets '" + c.assets + "'"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        }
    }
    // check-assets takes the pack as a plain argument here, so its message is checked for the
    // reason alone, without the "bad --assets" part.
    Result r = run("check-assets '" + apkFile() + "!/res'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("no folder res in"), std::string::npos) << r.out;
}

// What the player's run writes from an archive given by a relative path equals the folder's.
TEST_F(ArchivePack, RelativeArchivePathsCountFromTheWorkingFolder) {
    const std::string script = dir_.file("menu.txt");
    std::ofstream(script) << "wait 9\ntap-node Playbtn\nwait 2\n";
    cakegame_run::Options o;
    o.cwd = dir_.path();
    // The trace goes to standard output, so dropping standard error leaves only trace text to
    // compare.
    o.keepStderr = false;
    Result apk = run("run " + script + " --trace - --assets 'app.apk!/assets'", o);
    Result folder = run("run " + script + " --trace -", o);
    ASSERT_EQ(apk.status, 0) << apk.out;
    // Shows that the tap reached the next scene; otherwise two runs stuck at the menu would also
    // compare equal.
    EXPECT_NE(apk.out.find("\"name\":\"GamePlaySceneCakeSelection\""), std::string::npos) << apk.tail();
    EXPECT_EQ(apk.out, folder.out);
}

}  // namespace
