#include "engine/core/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/AssetSource.h"
#include "tests/support/ZipBuilder.h"

namespace fs = std::filesystem;
using stage::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/file_utils_test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        assets = (base / "assets").string();
        // "x.png" exists in both search paths and in the root; "y.png" only in b; "z.png" only in the root.
        for (const char* rel : {"a/x.png", "b/x.png", "b/y.png", "x.png", "z.png", "sounds/s.mp3"}) put(rel, rel);
        fs::create_directories(base / "assets" / "a" / "dir.png");
        // The same pack inside an APK, beside the app's code.
        testing_support::ZipBuilder apk;
        apk.add("classes.dex", "dex");
        apk.add("assets/a/dir.png/", "");
        apk.addFolder(base / "assets", "assets/", true);
        apk.write(base / "app.apk");
        archive = (base / "app.apk").string() + "!/assets";
    }
    void TearDown() override { fs::remove_all(base); }
    void put(const std::string& rel, const std::string& content) {
        const fs::path p = base / "assets" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    fs::path base;
    std::string assets;
    std::string archive;
};

// The same names resolve to the same files whether the pack is a folder or a folder inside an archive.
TEST_F(FileUtilsTest, SearchPathsInOrderThenTheRoot) {
    for (const std::string& root : {assets, archive}) {
        SCOPED_TRACE(root);
        FileUtils f(root, (base / "data").string());
        EXPECT_EQ(f.assetRoot(), root);
        f.addSearchPath("a");
        f.addSearchPath("b/");
        EXPECT_EQ(f.searchPaths(), (std::vector<std::string>{"a", "b/"}));

        struct Case {
            const char* name;
            const char* foundIn;  // "" when it must not be found
        } cases[] = {
            {"x.png", "a/x.png"},  // first search path wins over the second and the root
            {"y.png", "b/y.png"},  // second search path
            {"z.png", "z.png"},    // fallback to the root
            {"sounds/s.mp3", "sounds/s.mp3"},
            {"missing.png", ""},
            {"dir.png", ""},  // a folder is not a file
            {"", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string expected = *c.foundIn ? root + "/" + c.foundIn : "";
            EXPECT_EQ(f.fullPathFor(c.name), expected);
            EXPECT_EQ(f.isFileExist(c.name), !expected.empty());
            const auto bytes = f.readFile(c.name);
            ASSERT_EQ(bytes.has_value(), !expected.empty());
            if (bytes) {
                EXPECT_EQ(*bytes, c.foundIn);
                // The path handed out reads back (a particle's texture is looked for beside it).
                EXPECT_EQ(f.readFile(expected), c.foundIn);
            }
        }
        // Outside the pack, files are files: the writable folder's own.
        const std::string photo = f.writablePath() + "photo.png";
        std::ofstream(photo) << "taken";
        EXPECT_EQ(f.readFile(photo), "taken");
        fs::remove(photo);
    }
    // A writable folder that holds the archive (a host's files folder beside its APK) leaves the pack's paths
    // to the pack.
    FileUtils beside(archive, base.string());
    const std::string inPack = beside.fullPathFor("sounds/s.mp3");
    EXPECT_EQ(inPack, archive + "/sounds/s.mp3");
    EXPECT_EQ(beside.readFile(inPack), "sounds/s.mp3");
}

// F5 in the player: a rebuilt archive is opened and indexed anew.
TEST_F(FileUtilsTest, ReloadSeesARebuiltArchive) {
    const fs::path zip = base / "pack.zip";
    testing_support::ZipBuilder first;
    first.add("scene.csb", "one");
    first.write(zip);
    FileUtils f(zip.string(), (base / "data").string());
    EXPECT_EQ(f.readFile("scene.csb"), "one");
    EXPECT_EQ(f.fullPathFor("new.png"), "");

    testing_support::ZipBuilder second;
    second.add("scene.csb", "two", true);
    second.add("new.png", "new");
    second.write(base / "pack.zip.part");
    fs::rename(base / "pack.zip.part", zip);
    EXPECT_EQ(f.readFile("scene.csb"), "one") << "the archive is read as it was opened until the reload";
    f.reloadAssets();
    EXPECT_EQ(f.readFile("scene.csb"), "two");
    EXPECT_EQ(f.readFile("new.png"), "new");

    // A reload that finds no archive keeps the one it has.
    fs::remove(zip);
    ::testing::internal::CaptureStderr();
    f.reloadAssets();
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot open the asset pack again"), std::string::npos);
    EXPECT_EQ(f.readFile("new.png"), "new");
}

TEST_F(FileUtilsTest, LaterSearchPathsComeAfterEarlierOnes) {
    FileUtils f(assets, (base / "data").string());
    EXPECT_EQ(f.fullPathFor("x.png"), assets + "/x.png");
    f.addSearchPath("b");
    EXPECT_EQ(f.fullPathFor("x.png"), assets + "/b/x.png");
    f.addSearchPath("a");
    EXPECT_EQ(f.fullPathFor("x.png"), assets + "/b/x.png");
}

TEST_F(FileUtilsTest, AbsoluteNamesAndSearchPathsAreTakenAsTheyAre) {
    FileUtils f(assets, (base / "data").string());
    const std::string outside = (base / "outside.txt").string();
    std::ofstream(outside) << "outside";
    EXPECT_EQ(f.fullPathFor(outside), outside);
    EXPECT_EQ(f.readFile(outside), "outside");
    EXPECT_EQ(f.fullPathFor((base / "nope.txt").string()), "");
    EXPECT_EQ(f.readFile((base / "nope.txt").string()), std::nullopt);

    f.addSearchPath((base / "assets" / "b").string());
    EXPECT_EQ(f.fullPathFor("y.png"), assets + "/b/y.png");
}

TEST_F(FileUtilsTest, ReadFileReturnsTheExactBytes) {
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\xff", 11);
    put("bin.png", binary);
    FileUtils f(assets, (base / "data").string());
    EXPECT_EQ(f.readFile("bin.png"), binary);
}

// Relative names are resolved once; what can change while the game runs is still seen as it changes.
TEST_F(FileUtilsTest, FilesThatCanAppearDuringARunAreSeen) {
    // A writable directory inside the asset root (a search path holds it): names there are looked at anew.
    FileUtils f(assets, (base / "assets" / "data").string());
    f.addSearchPath("data");
    EXPECT_EQ(f.fullPathFor("photo.png"), "");
    put("data/photo.png", "taken");
    EXPECT_EQ(f.fullPathFor("photo.png"), assets + "/data/photo.png");
    // Absolute names (downloads, captures) are looked at on every call.
    FileUtils g(assets, (base / "data").string());
    const std::string download = (base / "data" / "picture.jpg").string();
    EXPECT_EQ(g.fullPathFor(download), "");
    std::ofstream(download) << "jpg";
    EXPECT_EQ(g.fullPathFor(download), download);
    fs::remove(download);
    EXPECT_EQ(g.fullPathFor(download), "");
    // A miss remembered before a search path is added is looked for again below it.
    EXPECT_EQ(g.fullPathFor("s.mp3"), "");
    g.addSearchPath("sounds");
    EXPECT_EQ(g.fullPathFor("s.mp3"), assets + "/sounds/s.mp3");
}

TEST_F(FileUtilsTest, WritablePathIsCreatedAbsoluteAndEndsWithASlash) {
    FileUtils nested(assets, (base / "data" / "deeper").string());
    EXPECT_EQ(nested.writablePath(), (base / "data" / "deeper").string() + "/");
    EXPECT_TRUE(fs::is_directory(base / "data" / "deeper"));
    EXPECT_EQ(nested.assetRoot(), assets);

    const fs::path cwd = fs::current_path();
    fs::current_path(base);
    FileUtils relative(assets, "rel/");
    fs::current_path(cwd);
    EXPECT_EQ(relative.writablePath(), base.string() + "/rel/");
    EXPECT_TRUE(fs::is_directory(base / "rel"));
}

}  // namespace
