/*
 * Checks the asset checker against folders built for the purpose, and against the bundled pack.
 * Most tests write a few files into a fresh folder, run the checker on it and look only at the
 * entries for the files they care about, because everything else the game requires is absent there
 * and reported as well. One test goes through the command-line runner instead, and the last feeds
 * hand-made entries straight to the formatter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Image.h"
#include "game/assets/RequiredAssets.h"
#include "tests/tools/RunCakegame.h"
#include "tools/assetcheck/AssetCheck.h"

namespace fs = std::filesystem;
using cake::MissingAsset;

namespace {

// A fresh asset folder per test, removed afterwards.
class AssetFolder : public ::testing::Test {
protected:
    // The folder is named after the running test, so tests of this fixture do not share one.
    // Clearing it first removes what an interrupted run left behind, which could otherwise make a
    // missing file look present.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("asset_check_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& rel, const std::string& content) {
        fs::path p = dir_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }

    // Runs the whole check again on each call, so it sees files rewritten since the last one.
    // Entries keep the checker's order, which lets tests compare them by index.
    std::vector<MissingAsset> entriesFor(const std::string& file) {
        std::vector<MissingAsset> out;
        for (const auto& m : cake::checkAssets(dir_.string())) {
            if (m.file == file) out.push_back(m);
        }
        return out;
    }

    fs::path dir_;
};

// True only for a plain "missing file" entry. A file that was found but is malformed, or lacks a
// node or animation, does not count.
bool namesFile(const std::vector<MissingAsset>& all, const std::string& file) {
    return std::any_of(all.begin(), all.end(), [&](const MissingAsset& m) {
        return m.file == file && m.node.empty() && m.animation.empty() && !m.malformed;
    });
}

// The panel has "yes" but no "no" under "text", and "exitIn" but no "exitOut". The extra node
// "board" is there to show that unrequired nodes raise no entry.
const char* kExitPanelWithoutNoAndExitOut = R"({
  "root": {"name": "exitMenu", "size": [960, 640], "children": [
    {"name": "text", "position": [0, -760], "children": [{"name": "yes"}, {"name": "board"}]}]},
  "timeline": {"fps": 30, "animations": [{"name": "exitIn", "start": 0, "end": 15}],
               "tracks": [{"node": "text", "property": "position", "keys": [{"frame": 0, "value": [0, -760]}]}]}
})";

}  // namespace

TEST(AssetCheck, BundledPackHasNothingMissing) {
    auto missing = cake::checkAssets(CAKE_ASSET_DIR);
    EXPECT_TRUE(missing.empty()) << cake::formatMissingAssets(missing);
}

TEST_F(AssetFolder, EmptyFolderNamesEveryRequiredFile) {
    auto missing = cake::checkAssets(dir_.string());
    // One entry per required file: an absent scene is reported once, without further entries for
    // the nodes and animations it would have held.
    ASSERT_EQ(missing.size(), cake::requiredAssets().size()) << cake::formatMissingAssets(missing);
    for (const char* f : {"loadingSc.csb", "Adloading/title.plist", "exitMenu.csb", "sounds/Exp/5.mp3",
                          "CakeMakingVanila.csb", "CakeDecoTop/CakeTop5/4.png", "black11.png"}) {
        EXPECT_TRUE(namesFile(missing, f)) << f;
    }
    // A folder that does not exist gives as many entries as an empty one, rather than an error.
    EXPECT_EQ(cake::checkAssets((dir_ / "no-such-folder").string()).size(), cake::requiredAssets().size());
}

TEST_F(AssetFolder, SceneLackingANodeAndAnAnimationNamesExactlyThose) {
    write("scenes/exitMenu.csb", kExitPanelWithoutNoAndExitOut);
    auto entries = entriesFor("exitMenu.csb");
    // The count rules out extra entries, such as one for "yes" or "exitIn". Nodes come before
    // animations, and a node's path starts below the root, so "exitMenu" is not part of "text/no".
    ASSERT_EQ(entries.size(), 2u) << cake::formatMissingAssets(entries);
    EXPECT_EQ(entries[0].node, "text/no");
    EXPECT_TRUE(entries[0].animation.empty());
    EXPECT_EQ(entries[1].animation, "exitOut");
    EXPECT_TRUE(entries[1].node.empty());
}

TEST_F(AssetFolder, MalformedSceneFilesAreReportedAsSuch) {
    const std::vector<std::string> cases = {
        "{\"root\": {\"name\": \"exitMenu\"",  // cut short
        "[1, 2, 3]",                           // not an object
        "{\"root\": 3}",                       // no root object
        "{\"root\": {\"children\": [7]}}",     // a child that is not a node
        "",                                    // empty file
    };
    for (const auto& text : cases) {
        write("scenes/exitMenu.csb", text);
        auto entries = entriesFor("exitMenu.csb");
        // Exactly one entry: a scene that cannot be read is not also reported for its lacking
        // nodes and animations.
        ASSERT_EQ(entries.size(), 1u) << text;
        EXPECT_TRUE(entries[0].malformed) << text;
        EXPECT_FALSE(entries[0].detail.empty()) << text;
        EXPECT_NE(cake::formatMissingAssets(entries).find("exitMenu.csb: malformed"), std::string::npos);
    }
}

// Shapes the game's reader passes over are not malformed: the game then lacks what they would have held.
TEST_F(AssetFolder, WhatTheReaderDropsIsMissing) {
    // Each case lists what must be reported missing, in the checker's order. In the first,
    // "children" is an object instead of an array, so "text" and both nodes below it are lost
    // while the two animations still count.
    struct Case {
        const char* text;
        std::vector<std::string> nodes, animations;
    } cases[] = {
        {R"({"root": {"children": {"text": 1}}, "timeline": {"animations": [{"name": "exitIn", "start": 0, "end": 15},
           {"name": "exitOut", "start": 20, "end": 32}]}})",
         {"text", "text/yes", "text/no"},
         {}},
        {R"({"root": {"children": [{"name": "text", "children": [{"name": "yes"}, {"name": "no"}]}]},
           "timeline": {"animations": 5}})",
         {},
         {"exitIn", "exitOut"}},
        // frames running backwards: the reader drops the animation, so the game never plays it
        {R"({"root": {"children": [{"name": "text", "children": [{"name": "yes"}, {"name": "no"}]}]},
           "timeline": {"animations": [{"name": "exitIn", "start": 15, "end": 0}, {"name": "exitOut", "start": 20, "end": 32}]}})",
         {},
         {"exitIn"}},
    };
    for (const auto& c : cases) {
        write("scenes/exitMenu.csb", c.text);
        std::vector<std::string> nodes, animations;
        for (const auto& m : entriesFor("exitMenu.csb")) {
            EXPECT_FALSE(m.malformed) << c.text;
            if (!m.node.empty()) nodes.push_back(m.node);
            if (!m.animation.empty()) animations.push_back(m.animation);
        }
        // Whole lists are compared, so an unexpected entry fails the test just as a lacking one
        // does.
        EXPECT_EQ(nodes, c.nodes) << c.text;
        EXPECT_EQ(animations, c.animations) << c.text;
    }
}

TEST_F(AssetFolder, NamesResolveThroughTheSearchPathsThenTheRoot) {
    // The contents are the bare letters "png" or "mp3", enough to test where a name is found but
    // not a picture that can be decoded.
    write("misc/home.png", "png");           // a bare name under a search path
    write("next.png", "png");                // a bare name at the root
    write("art/capture.png", "png");         // not a search path: not found as "capture.png"
    write("sounds/sounds/drag.mp3", "mp3");  // "sounds/drag.mp3" below the search path "sounds"
    write("sounds/Exp/0.mp3", "mp3");        // a name with a folder, at the root
    auto missing = cake::checkAssets(dir_.string());
    // False here means only that the file was found: namesFile() passes over the malformed entry
    // that home.png does get, which is checked at the end.
    EXPECT_FALSE(namesFile(missing, "home.png"));
    EXPECT_FALSE(namesFile(missing, "next.png"));
    EXPECT_TRUE(namesFile(missing, "capture.png"));
    EXPECT_FALSE(namesFile(missing, "sounds/drag.mp3"));
    EXPECT_FALSE(namesFile(missing, "sounds/Exp/0.mp3"));
    // found, but the game cannot show it
    auto home =
        std::find_if(missing.begin(), missing.end(), [](const MissingAsset& m) { return m.file == "home.png"; });
    ASSERT_NE(home, missing.end());
    EXPECT_TRUE(home->malformed);
}

TEST_F(AssetFolder, FilesNamedInsideOtherFilesAreChecked) {
    // a scene naming a missing picture and particle file, a particle file naming a missing texture
    write("scenes/loadingSc.csb", R"({"root": {"children": [
        {"name": "bg", "type": "sprite", "image": "art/none.png"},
        {"name": "fx", "type": "particle", "file": "particles/none.plist"}]},
      "timeline": {"animations": [{"name": "loadingAni", "start": 0, "end": 1}, {"name": "Empty", "start": 2, "end": 3}],
                   "tracks": [{"node": "bg", "property": "image", "keys": [{"frame": 0, "value": "art/gone.png"}]}]}})");
    write("promotion/Adloading/title.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>textureFileName</key>"
          "<string>spark.png</string></dict></plist>");
    auto missing = cake::checkAssets(dir_.string());
    auto detailOf = [&](const std::string& f) {
        for (const auto& m : missing)
            if (m.file == f) return m.detail;
        // This text differs from an empty detail, so a failure shows whether the file went
        // unreported or was reported without saying who names it.
        return std::string("<not reported>");
    };
    EXPECT_EQ(detailOf("art/none.png"), "named by loadingSc.csb");
    EXPECT_EQ(detailOf("particles/none.plist"), "named by loadingSc.csb");
    EXPECT_EQ(detailOf("art/gone.png"), "named by loadingSc.csb");
    EXPECT_EQ(detailOf("spark.png"), "named by Adloading/title.plist");
    // The missing files are reported under their own names, not the scene's. The scene itself has
    // the animations it needs, so it has no entry.
    EXPECT_TRUE(entriesFor("loadingSc.csb").empty());

    // the texture beside its definition is found
    stage::Image spark;
    // A real 2 x 2 picture, hence 4 pixels. Placeholder text would not do, because entriesFor()
    // also returns malformed entries and the count below must be 0.
    spark.width = spark.height = 2;
    spark.pixels.assign(4, stage::Color{255, 255, 255, 255});
    ASSERT_TRUE(stage::writePNG(spark, (dir_ / "promotion/Adloading/spark.png").string()));
    EXPECT_EQ(entriesFor("spark.png").size(), 0u);

    // The plist is cut off after a key, with its elements left open, so it is found but cannot be
    // read.
    write("promotion/Adloading/title.plist", "<plist><dict><key>speed</key>");
    auto bad = entriesFor("Adloading/title.plist");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_TRUE(bad[0].malformed);
}

TEST_F(AssetFolder, TracksMustFindTheirNodesBelowTheNodeTheyRunOn) {
    // The menu's track moves "Rat", a node its own tree lacks, although the animation "RatRun"
    // exists. Its "Girl" holds "body" alone, which matters for the second file.
    write("scenes/MainMenu.csb", R"({"root": {"children": [{"name": "Playbtn"}, {"name": "MoreFun"},
        {"name": "Title"}, {"name": "RateUs"}, {"name": "Girl", "children": [{"name": "body"}]}]},
      "timeline": {"animations": [{"name": "RatRun", "start": 0, "end": 10}],
                   "tracks": [{"node": "Rat", "property": "position", "keys": [{"frame": 0, "value": [0, 0]}]}]}})");
    // Both tracks find their nodes in this file's own tree. The timeline runs on the menu's
    // "Girl", though, so "body" resolves there and "armR" does not.
    write("scenes/MainGirl.csb", R"({"root": {"children": [{"name": "body"}, {"name": "armR"}]},
      "timeline": {"animations": [{"name": "Breathing", "start": 0, "end": 1}, {"name": "MainAni", "start": 2, "end": 3}],
                   "tracks": [{"node": "body", "property": "scale", "keys": [{"frame": 0, "value": 1}]},
                              {"node": "armR", "property": "rotation", "keys": [{"frame": 0, "value": 5}]}]}})");
    auto menu = entriesFor("MainMenu.csb");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].node, "Rat");
    auto girl = entriesFor("MainGirl.csb");
    ASSERT_EQ(girl.size(), 1u) << cake::formatMissingAssets(girl);
    EXPECT_EQ(girl[0].node, "armR");  // the girl file has it, but the menu's "Girl" does not
    EXPECT_NE(girl[0].detail.find("MainMenu.csb:Girl"), std::string::npos);
}

// The runner on a copy of the bundled pack whose panel animation runs backwards: the game never plays it.
TEST_F(AssetFolder, RunnerReportsTheReversedAnimationOfACopiedPack) {
    fs::copy(CAKE_ASSET_DIR, dir_ / "pack", fs::copy_options::recursive);
    const fs::path panel = dir_ / "pack/scenes/exitMenu.csb";
    std::ifstream in(panel);
    auto doc = nlohmann::json::parse(in);
    // Closed before the same file is truncated and rewritten below.
    in.close();
    bool reversed = false;
    for (auto& a : doc["timeline"]["animations"]) {
        if (a["name"] != "exitIn") continue;
        std::swap(a["start"], a["end"]);
        // Strictly greater, so an animation with equal start and end, which a swap leaves
        // unchanged, does not pass as reversed.
        reversed = a["start"] > a["end"];
    }
    ASSERT_TRUE(reversed) << "the bundled panel has no exitIn to reverse";
    std::ofstream(panel, std::ios::trunc) << doc.dump();

    // The output is compared whole, so anything written to standard error must stay out of it.
    cakegame_run::Options stdoutOnly;
    stdoutOnly.keepStderr = false;
    auto r = cakegame_run::run("check-assets " + (dir_ / "pack").string(), stdoutOnly);
    // Status 1 means the check ran and found something missing; the command answers arguments it
    // refuses with 2.
    EXPECT_EQ(r.status, 1) << r.out;
    // Being the entire output, this line also shows that the rest of the copied pack is complete.
    EXPECT_EQ(r.out, "exitMenu.csb: missing animation \"exitIn\"\n");
}

TEST(AssetCheckFormat, OneLineEachGroupedByFile) {
    // The fields are file, node, animation, detail and malformed. The two exitMenu.csb entries are
    // split by home.png on purpose: the formatter must join them where the file first appears, so
    // home.png moves to third place.
    std::vector<MissingAsset> missing = {
        {"exitMenu.csb", "text/yes", "", "", false},       {"home.png", "", "", "", false},
        {"exitMenu.csb", "", "exitIn", "", false},         {"art/a.png", "", "", "named by MainMenu.csb", false},
        {"selection.csb", "", "", "not valid JSON", true},
    };
    EXPECT_EQ(cake::formatMissingAssets(missing),
              "exitMenu.csb: missing node \"text/yes\"\n"
              "exitMenu.csb: missing animation \"exitIn\"\n"
              "home.png: missing file\n"
              "art/a.png: missing file (named by MainMenu.csb)\n"
              "selection.csb: malformed (not valid JSON)\n");
    // No entries give no text at all, not even a newline.
    EXPECT_EQ(cake::formatMissingAssets({}), "");
}
