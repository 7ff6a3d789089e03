// The privacy panel and the level-up popup, laid over a plain host scene that has a menu of its own and
// counts the touches that reach it.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/WebView.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/screens/LevelUp.h"
#include "game/screens/MainMenu.h"
#include "game/screens/TavloPolicy.h"
#include "tests/support/GameFixture.h"

using namespace stage;
using namespace cake;

namespace {

// Shows the privacy panel and the level-up popup over a small host scene and checks their timing,
// key writes and effect on input. OverlayTest builds the host scene, and the two fixtures derived
// from it create an overlay, add it to the host layer and start it. Taps go to the centre of a
// button's world box, and results are read from the trace, the store and the host's touch counter.
// That counter tells whether the host's listener was still registered when a tap arrived. After an
// engine restart the host scene has to be built again before an overlay is created.
Rect worldBox(const Node* n) { return n->worldBoundingBox(); }

// Stands in for the game screen underneath. It counts one per touch begun, so a test can tell a
// touch that passed through the overlay from one that was never delivered.
class HostLayer : public Layer {
public:
    bool init() override {
        if (!Layer::init()) return false;
        listener_ = TouchListener::create();
        listener_->onTouchBegan = [this](Touch*, Event*) {
            ++touches;
            return true;
        };
        Engine::get().events().addEventListenerWithSceneGraphPriority(listener_, this);
        return true;
    }
    int touches = 0;

private:
    std::shared_ptr<TouchListener> listener_;
};

class OverlayTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        observeStore();
        buildHost();
    }
    // The game's search paths, as launch sets them, and a host scene running without a transition.
    void buildHost() {
        for (const std::string& dir : assetSearchPaths()) Engine::get().files().addSearchPath(dir);
        auto scene = Scene::create();
        auto host = std::make_shared<HostLayer>();
        // make_shared runs only the constructor, so init() has to be called by hand; without it no
        // listener is registered and touches stays at 0.
        host->init();
        scene->addChild(host);
        auto menu = Menu::create({MenuItemImage::create("home.png", "home.png", [](Node*) {})});
        host->addChild(menu, 1);
        host_ = host.get();
        menu_ = menu.get();
        Engine::get().director().runWithScene(scene);
    }
    // The box is computed at the time of the call and visibility is not checked, so a hidden
    // button can be tapped too. n must not be null.
    void tapCentre(const Node* n) {
        Vec2 c = worldBox(n).center();
        tap(c.x, c.y);
    }

    // Non-owning pointers into the running scene; buildHost() has to set them again after each
    // restart.
    HostLayer* host_ = nullptr;
    Menu* menu_ = nullptr;
};

// ---- privacy panel ----

class PrivacyPanelTest : public OverlayTest {
protected:
    // The returned pointer stays valid because host_ holds the panel as a child. A function that
    // returns a value cannot use ASSERT_NE, so it returns null on failure and the caller has to
    // assert.
    TavloPolicy* showPanel() {
        auto panel = TavloPolicy::createTavloPolicy(menu_, host_);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        host_->addChild(panel, 50);
        panel->showpolicyBg();
        return panel.get();
    }
};

TEST_F(PrivacyPanelTest, PageOnlyUntilClosedOnceAndTheCrossAlwaysClosesTheFrame) {
    for (bool closedBefore : {false, true}) {
        SCOPED_TRACE(closedBefore ? "privacyload true" : "privacyload false");
        // Repeats SetUp for each pass. The trace has to start afresh as well, or the page opened
        // in the first pass would still be listed when the second expects no url.
        restartEngine();
        observeStore();
        buildHost();
        // Has to be stored before the panel is shown, since it decides whether the page is opened.
        // The frame and the cross appear either way.
        store().setBool("privacyload", closedBefore);
        TavloPolicy* panel = showPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(menu_->isEnabled());
        EXPECT_FALSE(menu_->isVisible());

        auto urls = events("url");
        if (closedBefore) {
            EXPECT_EQ(panel->policyWebView(), nullptr);
            EXPECT_TRUE(urls.empty());
        } else {
            WebView* page = panel->policyWebView();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->url(), buildSettings().privacyPolicyUrl);
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_NE(urls[0].find("\"url\":\"" + buildSettings().privacyPolicyUrl + "\""), std::string::npos);
            EXPECT_EQ(page->contentSize(), Size(800, 400));
            EXPECT_TRUE(page->scalesPageToFit());
            EXPECT_EQ(page->localZOrder(), 0);
        }
        EXPECT_EQ(panel->policyBackground()->localZOrder(), 4);
        EXPECT_EQ(panel->policyCross()->localZOrder(), 8);

        tapCentre(panel->policyCross());
        EXPECT_TRUE(read(keys::privacyload));
        EXPECT_FALSE(panel->policyBackground()->isVisible());
        EXPECT_FALSE(panel->policyCross()->isVisible());
        EXPECT_FALSE(panel->policyWhite()->isVisible());
        EXPECT_EQ(panel->policyWebView(), nullptr);
        // Looks through the children as well, so that a page whose pointer was merely forgotten
        // but which still hangs in the scene would fail.
        for (const auto& c : panel->children()) EXPECT_EQ(dynamic_cast<WebView*>(c.get()), nullptr);
        EXPECT_EQ(host_->touches, 1);  // the panel claims no touch

        // The hidden cross does nothing more.
        size_t writes = storeWrites().size();
        tapCentre(panel->policyCross());
        EXPECT_EQ(storeWrites().size(), writes);
        EXPECT_EQ(host_->touches, 2);
    }
    // Closed for good: the next run still remembers.
    frames(1);
    restartEngine();
    EXPECT_TRUE(read(keys::privacyload));
}

TEST_F(PrivacyPanelTest, TouchBeforeThePanelIsShownDoesNothing) {
    // Without showpolicyBg() the panel has no children, so there is no cross to hit and both taps
    // only reach the host.
    auto panel = TavloPolicy::createTavloPolicy(nullptr, host_);
    ASSERT_NE(panel, nullptr);
    host_->addChild(panel, 50);
    EXPECT_TRUE(menu_->isEnabled());  // no menu given, the host's stays as it was
    tap(926, 46);
    tap(480, 320);
    EXPECT_TRUE(storeWrites().empty());
    EXPECT_EQ(host_->touches, 2);
    EXPECT_TRUE(panel->children().empty());
}

// ---- level-up popup ----

class LevelUpTest : public OverlayTest {
protected:
    // Creates the popup and adds it without starting the reveal; the menu given to it is already
    // disabled and hidden at this point.
    LevelUp* showPopup(int number = 7) {
        auto popup = LevelUp::createLevelUp(menu_, host_, number);
        EXPECT_NE(popup, nullptr);
        if (!popup) return nullptr;
        host_->addChild(popup, 60);
        return popup.get();
    }
    // Lets the reveal run to its end.
    LevelUp* revealedPopup(int number = 7) {
        // 46 frames is the exact length of the reveal, the same total that the timing test steps
        // through in parts. Buttons respond only from then on.
        LevelUp* p = showPopup(number);
        if (!p) return nullptr;
        p->showLevel();
        frames(46);
        EXPECT_TRUE(p->touchActive());
        return p;
    }
    size_t effects() const { return events("effect").size(); }
};

TEST_F(LevelUpTest, RevealTimesAndTouchesBeforeItsEnd) {
    LevelUp* p = showPopup();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(menu_->isEnabled());
    EXPECT_FALSE(menu_->isVisible());
    ASSERT_NE(p->popupNode(), nullptr);
    EXPECT_EQ(p->popupNode()->localZOrder(), 15);
    EXPECT_FLOAT_EQ(p->popupNode()->globalZOrder(), 10);
    auto* heart0 = dynamic_cast<ParticleSystem*>(p->popupNode()->getChildByName("heart0"));
    auto* heart1 = dynamic_cast<ParticleSystem*>(p->popupNode()->getChildByName("heart1"));
    auto* star = dynamic_cast<ParticleSystem*>(p->popupNode()->getChildByName("star"));
    // A cast gives null both for a missing node and for one of another type, so this one check
    // covers both before the pointers are used.
    ASSERT_TRUE(heart0 && heart1 && star);
    EXPECT_FALSE(heart0->isActive() || heart1->isActive() || star->isActive());

    tapCentre(p->homeButton());  // before showLevel
    p->showLevel();
    frames(1);
    EXPECT_EQ(count({"\"ev\":\"anim\"", "\"name\":\"ToyRewardGiven\",\"loop\":false"}), 1u);
    // The first frame counts as time zero, so n frames make (n - 1)/30 s. Ten frames give 0.30 s,
    // short of 0.33 s, and the eleventh gives 0.333 s.
    frames(9);
    EXPECT_FALSE(heart0->isActive());
    frames(1);  // 0.33 s
    EXPECT_TRUE(heart0->isActive());
    EXPECT_FALSE(heart1->isActive());
    frames(5);  // 0.48 s
    EXPECT_TRUE(heart1->isActive());
    EXPECT_EQ(count({"\"ev\":\"effect\"", "sounds/congratulation.mp3"}), 1u);
    // Brings the total to 45 frames, or 44/30 = 1.47 s, so the tap below lands on the last frame
    // before touches are accepted at 1.48 s.
    frames(29);
    tapCentre(p->homeButton());  // still revealing
    EXPECT_FALSE(p->touchActive());
    frames(1);  // 1.48 s
    EXPECT_TRUE(p->touchActive());
    EXPECT_EQ(count({"\"ev\":\"anim\"", "\"name\":\"TextAni\",\"loop\":true"}), 1u);
    EXPECT_FALSE(star->isActive());

    // Nothing but the congratulation played, nothing was written, the touches reached the host.
    EXPECT_EQ(effects(), 1u);
    EXPECT_TRUE(storeWrites().empty());
    // Both early taps came through to the host, so the popup ignores them without swallowing them.
    EXPECT_EQ(host_->touches, 2);
    EXPECT_FALSE(Engine::get().director().inTransition());
}

TEST_F(LevelUpTest, HomeStoresTheNumberAndLeavesForTheMainMenu) {
    LevelUp* p = revealedPopup(7);
    ASSERT_NE(p, nullptr);
    size_t before = trace_.size();
    tapCentre(p->homeButton());
    EXPECT_EQ(read(keys::HandPointerPosition), 7);
    EXPECT_TRUE(Engine::get().director().inTransition());
    // The write comes before the new scene, and the selection sound before both.
    std::vector<std::string> got;
    // Starts at the trace length taken before the tap, which leaves the reveal's own events out of
    // the order check.
    for (size_t i = before; i < trace_.size(); ++i) {
        auto j = nlohmann::json::parse(trace_[i]);
        if (j["ev"] == "store" && j["key"] == "HandPointerPosition") got.push_back("write");
        else if (j["ev"] == "scene") got.push_back(j["name"]);
        else if (j["ev"] == "effect" && j["file"] == "sounds/selection.mp3") got.push_back("selection");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"selection", "write", "MainMenu"}));
    EXPECT_EQ(host_->touches, 0);  // its listener went with all the others
    // A second touch during the fade is not delivered.
    size_t n = effects();
    // The popup is used for the last time here, while the fade is still running; the frames below
    // finish it and put the main menu in place.
    tapCentre(p->homeButton());
    EXPECT_EQ(effects(), n);
    EXPECT_EQ(count({"\"key\":\"HandPointerPosition\""}), 1u);
    frames(16);
    EXPECT_NE(dynamic_cast<MainMenu*>(layer()), nullptr);
}

TEST_F(LevelUpTest, OtherButtonsOnlyEndInputAndHiddenOnesOnlySound) {
    // prepare changes the popup after its reveal, button picks the node to tap, and endsInput
    // tells whether the tap should remove the listeners. The lambdas capture nothing, which lets
    // them convert to plain function pointers. A visible home button is left out because it
    // changes the scene and has its own test.
    struct Case {
        const char* name;
        void (*prepare)(LevelUp*);
        Node* (*button)(LevelUp*);
        bool endsInput;
    } cases[] = {
        {"replay", [](LevelUp*) {}, [](LevelUp* p) { return p->replayButton(); }, true},
        {"next", [](LevelUp*) {}, [](LevelUp* p) { return p->nextButton(); }, true},
        {"capture shown", [](LevelUp* p) { p->returncapture(); }, [](LevelUp* p) { return p->captureButton(); },
         false},
        {"home hidden", [](LevelUp* p) { p->hideLevelBtns(); }, [](LevelUp* p) { return p->homeButton(); }, false},
        {"replay hidden", [](LevelUp* p) { p->hideLevelBtns(); }, [](LevelUp* p) { return p->replayButton(); },
         false},
        {"next removed", [](LevelUp* p) { p->removenextbutton(); }, [](LevelUp* p) { return p->nextButton(); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restartEngine();
        observeStore();
        buildHost();
        LevelUp* p = revealedPopup();
        ASSERT_NE(p, nullptr);
        Node* button = c.button(p);
        ASSERT_NE(button, nullptr);
        Vec2 at = worldBox(button).center();  // where the player sees it before it changes
        // May hide or remove the button, so the node is not used after this call, only the point
        // saved above.
        c.prepare(p);
        // Counted after prepare, so that only the tap itself can account for a difference.
        size_t listeners = Engine::get().events().listenerCount();
        size_t n = effects();
        tap(at.x, at.y);
        EXPECT_EQ(effects(), n + 1);  // the selection sound, whatever was hit
        // Replay and next leave no listener at all, which is why the host then counts 0 touches.
        // In the other cases the count is unchanged and the same tap goes on to the host, which
        // counts 1.
        EXPECT_EQ(Engine::get().events().listenerCount(), c.endsInput ? 0u : listeners);
        EXPECT_FALSE(Engine::get().director().inTransition());
        EXPECT_EQ(count({"\"key\":\"HandPointerPosition\""}), 0u);
        EXPECT_EQ(host_->touches, c.endsInput ? 0 : 1);
    }
}

}  // namespace
