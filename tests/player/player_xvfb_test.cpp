// `cakegame play` in a real X window (a private Xvfb), driven by synthetic mouse and keys: a recorded play
// replays headless to the same trace, and a click after a resize lands where it was aimed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/player/XSession.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ZipBuilder.h"
#include "tests/tools/RunCakegame.h"

namespace {

using xsession::Json;

std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class PlayerXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(display_.start(why)) << why;
    }
    xsession::Display display_;
    testsupport::ScratchDir dir_;
};

// Does `act` again until the trace shows `done`, as an impatient player does while a scene is still
// animating its buttons in; false when it never happens.
bool repeatUntil(const xsession::Player& p, const std::function<void()>& act,
                 const std::function<bool(const Json&)>& done) {
    return xsession::waitFor([&] {
        act();
        auto end = xsession::Clock::now() + std::chrono::milliseconds(700);
        while (xsession::Clock::now() < end) {
            for (const Json& l : p.trace())
                if (done(l)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    });
}

TEST_F(PlayerXvfb, RecordedPlayIntoAnActivityReplaysToTheSameTrace) {
    std::string trace = dir_.file("play.jsonl"), script = dir_.file("play.txt");
    xsession::Player p(display_, trace);
    ASSERT_TRUE(p.start({"--start", "board", "--record", script})) << "no window appeared";
    ASSERT_TRUE(p.waitForScene("GamePlayScenceSelection"));

    // The second board leads into the shopping.
    ASSERT_TRUE(repeatUntil(
        p, [&] { p.click(640, 420); },
        [](const Json& l) { return l["ev"] == "scene" && l["name"] == "GamePlaySceneShopping"; }))
        << "the board did not lead into the shopping";
    // The first good dragged into the trolley: a drop, its sounds and a praise picked at random.
    ASSERT_TRUE(repeatUntil(
        p, [&] { p.drag(60, 466, 770, 215); },
        [](const Json& l) { return l["ev"] == "anim" && l["name"] == "itemDrop0"; }))
        << "the good did not drop into the trolley";
    ASSERT_TRUE(p.waitForTrace([](const Json& l) {
        return l["ev"] == "effect" && l["file"].get<std::string>().rfind("sounds/Exp/", 0) == 0;
    })) << "no praise after the drop";
    // The back key (the exit dialog) and its "no".
    ASSERT_TRUE(repeatUntil(
        p, [&] { p.key("Escape"); },
        [](const Json& l) { return l["ev"] == "store" && l["key"] == "exitVisible" && l["value"] == true; }))
        << "the back key did not open the exit dialog";
    p.key("Escape");
    ASSERT_EQ(p.quit(), 0);

    std::string recorded;
    for (const auto& l : fileLines(script)) recorded += l + "\n";
    EXPECT_NE(recorded.find("\ndown "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nmove "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nback\n"), std::string::npos) << recorded;

    std::string replayed = dir_.file("replay.jsonl");
    auto r = cakegame_run::run("run " + script + " --start board --trace " + replayed);
    ASSERT_EQ(r.status, 0) << r.tail();
    auto played = fileLines(trace), again = fileLines(replayed);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(again, played) << "the script:\n" << recorded;
}

TEST_F(PlayerXvfb, ClickOnPlayAfterResizingTo1280x720ReachesIt) {
    std::string trace = dir_.file("play.jsonl");
    xsession::Player p(display_, trace);
    ASSERT_TRUE(p.start({"--start", "menu"})) << "no window appeared";
    ASSERT_TRUE(p.waitForScene("MainMenu"));
    EXPECT_EQ(display_.xdo("getwindowname " + p.window()), "Cake Bakery\n");  // the title names the game
    display_.xdo("windowsize --sync " + p.window() + " 1280 720");
    int w = 0, h = 0;
    ASSERT_TRUE(xsession::waitFor([&] { return p.size(w, h) && w == 1280 && h == 720; })) << w << "x" << h;

    // The play button's centre, in design points; the window pixel is worked out from the new size.
    bool reached = repeatUntil(
        p, [&] { p.click(640, 330); },
        [](const Json& l) { return l["ev"] == "scene" && l["name"] == "GamePlaySceneCakeSelection"; });
    EXPECT_TRUE(reached) << "the click after the resize missed the play button";
    bool aimed = false;
    for (const Json& l : p.trace()) aimed = aimed || (l["ev"] == "store" && l["key"] == "callFromMain");
    EXPECT_TRUE(aimed);
    EXPECT_EQ(p.quit(), 0);
}

}  // namespace

namespace {

TEST_F(PlayerXvfb, LosingFocusIsTheBackgroundAndNoFrameRunsUntilItComesBack) {
    xsession::Player game(display_, dir_.file("game.jsonl"));
    ASSERT_TRUE(game.start({"--start", "menu"})) << "no window appeared";
    ASSERT_TRUE(game.waitForScene("MainMenu"));
    // Another window takes the focus, as when the player switches to another program.
    xsession::Player other(display_, dir_.file("other.jsonl"));
    ASSERT_TRUE(other.start({"--start", "menu"})) << "no second window appeared";
    auto lifecycle = [&](const std::string& state) {
        for (const Json& l : game.trace())
            if (l["ev"] == "lifecycle" && l["state"] == state) return l;
        return Json();
    };
    ASSERT_TRUE(xsession::waitFor([&] { return !lifecycle("background").is_null(); })) << "no background";
    // Real time passes in the background; the game's does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    display_.xdo("windowfocus --sync " + game.window());
    ASSERT_TRUE(xsession::waitFor([&] { return !lifecycle("foreground").is_null(); })) << "no foreground";
    EXPECT_EQ(lifecycle("foreground")["f"], lifecycle("background")["f"]);
    EXPECT_EQ(other.quit(), 0);
    EXPECT_EQ(game.quit(), 0);
}

}  // namespace

namespace {

// An artist moves the main menu's play button, saves (and, for an archive, packs it again), presses F5.
void f5ReloadsTheChangedFile(xsession::Display& display, testsupport::ScratchDir& dir, bool archive) {
    namespace fs = std::filesystem;
    std::string pack = dir.file("pack"), zip = dir.file("pack.zip");
    fs::copy(CAKE_ASSET_DIR, pack, fs::copy_options::recursive);
    auto packZip = [&] {
        testing_support::ZipBuilder z;
        z.addFolder(pack, "", true);
        z.write(zip + ".part");
        fs::rename(zip + ".part", zip);
    };
    if (archive) packZip();
    xsession::Player p(display, dir.file("play.jsonl"));
    ASSERT_TRUE(p.start({"--start", "menu", "--assets", archive ? zip : pack})) << "no window appeared";
    ASSERT_TRUE(p.waitForScene("MainMenu"));

    // The play button goes to the top right corner.
    std::string file = pack + "/scenes/MainMenu.csb";
    std::ifstream in(file);
    auto doc = Json::parse(in);
    in.close();
    std::function<bool(Json&)> move = [&](Json& n) {
        if (n.value("name", "") == "Playbtn") return n["position"] = Json::array({820, 520}), true;
        for (auto& c : n["children"])
            if (move(c)) return true;
        return false;
    };
    ASSERT_TRUE(move(doc["root"]));
    std::ofstream(file) << doc.dump();
    if (archive) packZip();

    auto menus = [&] {
        int n = 0;
        for (const Json& l : p.trace()) n += l["ev"] == "scene" && l["name"] == "MainMenu";
        return n;
    };
    p.key("F5");
    ASSERT_TRUE(xsession::waitFor([&] { return menus() == 2; })) << "F5 did not build the scene again";
    EXPECT_TRUE(repeatUntil(
        p, [&] { p.click(900, 520); },
        [](const Json& l) { return l["ev"] == "scene" && l["name"] == "GamePlaySceneCakeSelection"; }))
        << "the play button is not where the changed file puts it";
    EXPECT_EQ(p.quit(), 0);
}

TEST_F(PlayerXvfb, F5ReloadsTheRunningSceneFromTheChangedFile) { f5ReloadsTheChangedFile(display_, dir_, false); }

TEST_F(PlayerXvfb, F5ReloadsTheRunningSceneFromTheRebuiltArchive) { f5ReloadsTheChangedFile(display_, dir_, true); }

}  // namespace
