// --start SCENE: after the normal launch, straight into any scene, with its flavour where it has one, or one
// of the two panels that no scene opens, laid over the main menu.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

namespace {

struct Start {
    const char* name;
    const char* layer;  // the scene that must be running
    int flavour;        // the "CakeSelection" written for it, 0 for none
    const char* also;   // an event piece that shows the scene's own content, or ""
};

TEST(StartScene, EveryNameLeadsStraightIntoItsScene) {
    const Start starts[] = {
        {"loading", "Splash", 0, "\"name\":\"loadingAni\""},
        {"menu", "MainMenu", 0, ""},
        {"flavours", "GamePlaySceneCakeSelection", 0, ""},
        {"board", "GamePlayScenceSelection", 0, ""},
        {"shopping", "GamePlaySceneShopping", 0, ""},
        {"cake:4", "GamePlaySceneCakeMaking", 4, ""},
        {"cake", "GamePlaySceneCakeMaking", 1, ""},
        {"cupcake", "GamePlaySceneCupCakeMaking", 0, ""},
        {"decoration:3", "GamePlaySceneCakeDecoration", 3, ""},
        {"privacy", "MainMenu", 0, "\"ev\":\"url\",\"url\":\"https://sweetbakery.example/privacy.html\""},
        {"levelup", "MainMenu", 0, "\"name\":\"ToyRewardGiven\""},
    };
    testsupport::ScratchDir dir;
    std::ofstream(dir.file("s.txt")) << "frames 3\n";
    cakegame_run::Options traceOnly;
    traceOnly.keepStderr = false;
    for (const Start& s : starts) {
        auto r = cakegame_run::run("run " + dir.file("s.txt") + " --start " + s.name + " --trace -", traceOnly);
        ASSERT_EQ(r.status, 0) << s.name << "\n" << r.tail();
        auto lines = cakegame_run::traceLines(r.out);
        std::string last;
        int flavour = 0;
        for (const auto& l : lines) {
            if (l["ev"] == "scene") last = l["name"];
            if (l["ev"] == "store" && l["key"] == "CakeSelection") flavour = l["value"];
            // Launched as always: the loading scene's set-up ran first, at frame 0.
            if (l["ev"] == "scene" && last != "Splash") {
                EXPECT_EQ(l["f"], 0) << s.name;
            }
        }
        EXPECT_EQ(last, s.layer) << s.name;
        EXPECT_EQ(flavour, s.flavour) << s.name;
        EXPECT_NE(r.out.find("\"name\":\"Splash\""), std::string::npos) << s.name;
        if (*s.also) {
            EXPECT_NE(r.out.find(s.also), std::string::npos) << s.name;
        }
    }
}

TEST(StartScene, BadNamesAreRefusedAndHelpListsTheGoodOnes) {
    for (const char* bad : {"nowhere", "menu:2", "cake:0", "cake:6", "decoration:x", ""}) {
        auto r = cakegame_run::run(std::string("run - --start '") + bad + "' < /dev/null");
        EXPECT_EQ(r.status, 2) << bad << "\n" << r.tail();
        EXPECT_NE(r.out.find("--start"), std::string::npos) << bad;
    }
    auto help = cakegame_run::run("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* name : {"loading", "menu", "flavours", "board", "shopping", "cake[:FLAVOUR]", "cupcake",
                             "decoration[:FLAVOUR]", "privacy", "levelup", "--record", "F11", "F5"})
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

}  // namespace
