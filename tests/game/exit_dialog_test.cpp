// The exit dialog over the main menu: the back key, "no" and "yes", the delayed writes, the dialog the host
// side replaced, and the back-key listener across scene changes.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/timeline/Timeline.h"
#include "game/common/Keys.h"
#include "game/screens/MainMenu.h"
#include "game/screens/exitMenu.h"
#include "tests/support/Files.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;
using testing_support::ProcessEnded;

namespace {

Rect worldBox(const Node* n) { return n->worldBoundingBox(); }

class ExitDialogTest : public testing_support::GameFixture {
protected:
    Director& director() { return Engine::get().director(); }
    MainMenu* menu() { return dynamic_cast<MainMenu*>(layer()); }
    exitMenu* dialog() { return menu() ? menu()->exitDialog() : nullptr; }

    void reachMainMenu() {
        launch();
        for (int i = 0; i < 400 && (!menu() || director().inTransition()); ++i) frames(1);
        ASSERT_NE(dialog(), nullptr);
    }
    // Opens with the back key and lets "exitIn" finish, so that the buttons are where the player sees them.
    void openFully() {
        key(6);
        ASSERT_TRUE(dialog()->isOpen());
        frames(20);
    }
    Vec2 centreOf(Node* n) {
        EXPECT_NE(n, nullptr);
        return n ? worldBox(n).center() : Vec2();
    }
};

TEST_F(ExitDialogTest, BackTwiceOpensThenClosesAndUnlocksAfterOneAndAHalfSeconds) {
    reachMainMenu();
    EXPECT_TRUE(read(keys::touchState));  // building the dialog cleared the lock
    EXPECT_FALSE(dialog()->dimLayer()->isVisible());

    key(6);
    EXPECT_TRUE(dialog()->isOpen());
    EXPECT_FALSE(read(keys::touchState));
    EXPECT_TRUE(read(keys::exitVisible));
    EXPECT_TRUE(dialog()->dimLayer()->isVisible());
    EXPECT_EQ(dialog()->panelTimeline()->currentAnimation(), "exitIn");
    EXPECT_EQ(count({"\"ev\":\"anim\"",
                     "\"file\":\"exitMenu.csb\",\"node\":\"exitMenu\",\"name\":\"exitIn\",\"loop\":false"}),
              1u);
    frames(20);

    key(7);  // backspace closes too
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_FALSE(dialog()->dimLayer()->isVisible());
    EXPECT_EQ(dialog()->panelTimeline()->currentAnimation(), "exitOut");
    EXPECT_FALSE(read(keys::exitVisible));  // at once on this path
    EXPECT_FALSE(read(keys::touchState));
    // Until the unlock the sound button stays inert.
    frames(45);
    EXPECT_FALSE(read(keys::touchState));
    tap(680, 40);
    EXPECT_TRUE(read(keys::soundState));
    frames(1);
    EXPECT_TRUE(read(keys::touchState));
    tap(680, 40);
    EXPECT_FALSE(read(keys::soundState));
    // The delayed write repeats "exitVisible" false once more.
    EXPECT_EQ(count({"\"key\":\"exitVisible\",\"type\":\"bool\",\"value\":false"}), 3u);  // launch, now, 0.1 s
}

TEST_F(ExitDialogTest, NoClosesAndClearsTheFlagOnlyAfterATenthOfASecond) {
    reachMainMenu();
    openFully();
    size_t effects = count({"\"ev\":\"effect\"", "sounds/selection.mp3"});
    Vec2 no = centreOf(dialog()->noButton());
    tap(no.x, no.y);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_FALSE(dialog()->dimLayer()->isVisible());
    EXPECT_EQ(dialog()->panelTimeline()->currentAnimation(), "exitOut");
    EXPECT_TRUE(read(keys::exitVisible));
    frames(3);
    EXPECT_TRUE(read(keys::exitVisible));
    frames(1);
    EXPECT_FALSE(read(keys::exitVisible));
    // The dialog claims no touch: the menu below heard it as well.
    EXPECT_EQ(count({"\"ev\":\"effect\"", "sounds/selection.mp3"}), effects + 1);
    frames(41);
    EXPECT_FALSE(read(keys::touchState));
    frames(1);
    EXPECT_TRUE(read(keys::touchState));
    // Closed, the buttons are out of reach again: a tap where "yes" was does not end the game.
    EXPECT_FALSE(worldBox(dialog()->yesButton()).intersects(Rect(0, 0, 960, 640)));
}

TEST_F(ExitDialogTest, YesEndsTheProcessWithStatusZeroAfterTheStoreIsWritten) {
    reachMainMenu();
    openFully();
    ASSERT_TRUE(read(keys::exitVisible));
    frames(1);  // "exitVisible" true has reached the file
    Vec2 yes = centreOf(dialog()->yesButton());
    int code = -1;
    try {
        tap(yes.x, yes.y);
    } catch (const ProcessEnded& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(director().isEnded());
    ASSERT_EQ(events("exit").size(), 1u);
    // The file itself, before any later write-back could fix it.
    const std::string text =
        testsupport::readFile(Engine::get().files().writablePath() + "shared_prefs/settings.xml");
    EXPECT_NE(text.find("<boolean name=\"exitVisible\" value=\"false\" />"), std::string::npos) << text;
}

TEST_F(ExitDialogTest, OtherKeysChangeNothing) {
    reachMainMenu();
    size_t writes = storeWrites().size(), anims = events("anim").size();
    for (int code : {0, 1, 5, 8, 9, 24, 140}) key(code);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_EQ(storeWrites().size(), writes);
    EXPECT_EQ(events("anim").size(), anims);
    openFully();
    for (int code : {0, 5, 8}) key(code);
    EXPECT_TRUE(dialog()->isOpen());
}

TEST_F(ExitDialogTest, ReopenedBeforeTheDelayedWritesKeepsItsOpenState) {
    reachMainMenu();
    openFully();
    key(6);
    frames(2);
    key(6);  // open again before the 0.1 s and 1.5 s steps of the close
    frames(60);
    EXPECT_TRUE(dialog()->isOpen());
    EXPECT_TRUE(read(keys::exitVisible));
    EXPECT_FALSE(read(keys::touchState));
    key(6);
    frames(46);
    EXPECT_FALSE(read(keys::exitVisible));
    EXPECT_TRUE(read(keys::touchState));
}

TEST_F(ExitDialogTest, DialogReplacedByTheHostStaysEmpty) {
    launch();
    store().setBool("downloadExitImageComplete", true);  // as the host would, after the loading screen's reset
    for (int i = 0; i < 400 && (!menu() || director().inTransition()); ++i) frames(1);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->panel(), nullptr);
    EXPECT_EQ(dialog()->dimLayer(), nullptr);
    // The loading screen's lock and unlock, and nothing from the empty dialog.
    EXPECT_EQ(count({"\"key\":\"touchState\""}), 2u);
    size_t writes = storeWrites().size();
    key(6);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_EQ(storeWrites().size(), writes);
    size_t effects = events("effect").size();
    tap(480, 320);
    EXPECT_EQ(events("effect").size(), effects + 1);  // the menu still hears every touch
}

TEST_F(ExitDialogTest, BackReachesOnlyTheDialogOfTheCurrentScene) {
    reachMainMenu();
    exitMenu* first = dialog();
    // A scene change that forgets to remove the listeners: the old dialog takes its key listener along.
    director().replaceScene(MainMenu::createScene());
    frames(16);
    ASSERT_NE(dialog(), first);
    key(6);
    EXPECT_EQ(count({"\"name\":\"exitIn\""}), 1u);
    EXPECT_TRUE(dialog()->isOpen());
    // After play, only the flavour selection's own dialog answers.
    key(6);
    frames(46);
    Vec2 play = worldBox(menu()->playButton()).center();
    tap(play.x, play.y);
    frames(16);
    ASSERT_EQ(menu(), nullptr);
    key(6);
    EXPECT_EQ(count({"\"name\":\"exitIn\""}), 2u);
    EXPECT_EQ(count({"\"key\":\"exitVisible\",\"type\":\"bool\",\"value\":true"}), 2u);
}

// A panel whose closed pose keeps the buttons out of the screen and whose open pose puts them at known
// points, over a menu with no targets.
const char* kExitFile = R"({"root": {"name": "exitMenu", "children": [
  {"name": "text", "position": [0, -700], "children": [
    {"name": "yes", "position": [300, 300], "size": [80, 60], "anchor": [0.5, 0.5]},
    {"name": "no", "position": [600, 300], "size": [80, 60], "anchor": [0.5, 0.5]}]}]},
  "timeline": {"animations": [{"name": "exitIn", "start": 0, "end": 10}, {"name": "exitOut", "start": 20, "end": 30}],
    "tracks": [{"node": "text", "property": "position", "keys": [{"frame": 0, "value": [0, -700]},
      {"frame": 10, "value": [0, 0]}, {"frame": 20, "value": [0, 0]}, {"frame": 30, "value": [0, -700]}]}]}})";

class ExitDialogLayoutTest : public ExitDialogTest {
protected:
    void SetUp() override {
        ExitDialogTest::SetUp();
        assets_.write("scenes/exitMenu.csb", kExitFile);
        stopEngine();
        startEngine(assets_.path());
    }
    testing_support::TempAssets assets_;
};

TEST_F(ExitDialogLayoutTest, ButtonsAnswerOnlyWhereTheTimelineHasPutThem) {
    reachMainMenu();
    // Closed: the points where the buttons will be do nothing.
    tap(300, 300);
    tap(600, 300);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_TRUE(events("exit").empty());
    EXPECT_EQ(count({"\"key\":\"exitVisible\""}), 1u);  // launch's reset only
    // Half way in, "no" is still below its open place.
    key(6);
    frames(6);
    tap(600, 300);
    EXPECT_TRUE(dialog()->isOpen());
    frames(10);
    tap(600, 300);
    EXPECT_FALSE(dialog()->isOpen());
    frames(20);  // "exitOut" has taken the buttons away again
    EXPECT_NO_THROW(tap(300, 300));
    EXPECT_TRUE(events("exit").empty());
    // Open again, "yes" quits.
    key(6);
    frames(12);
    EXPECT_THROW(tap(300, 300), ProcessEnded);
}

}  // namespace
