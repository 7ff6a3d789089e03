/*
 * Sets up the title screen in stages and turns touches into a scene change or web pages. The
 * set-up loads nodes, particles and timelines and registers the listeners, but leaves the menu and
 * particles unattached. Entering the scene attaches them, and the end of the transition starts the
 * main animations. A touch moves the heart trail and is tested against play first, which leaves
 * the scene, then against the two page buttons, which may wait for the parental gate.
 */
#include "game/screens/MainMenu.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Device.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Physics.h"
#include "engine/timeline/SceneReader.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/common/Root.h"
#include "game/promotion/Promotion.h"
#include "game/screens/NextScene.h"
#include "game/screens/ParentalGate.h"
#include "game/screens/exitMenu.h"

namespace cake {

using namespace stage;

namespace {
constexpr const char* kTag = "MainMenu";
constexpr const char* kMenuFile = "MainMenu.csb";
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kStoreDetails = "https://play.google.com/store/apps/details?id=";
// The edge box reaches this far above the top edge.
constexpr float kEdgeHeadroom = 200;

// Without an application object the request is dropped with a warning.
void openAddress(const std::string& url) {
    if (auto* app = Application::getInstance()) app->openURL(url);
    else STAGE_LOGW(kTag, "no application to open %s", url.c_str());
}
}  // namespace

// A failed layer still yields a scene, just an empty one, so callers do not get null for it.
std::shared_ptr<Scene> MainMenu::createScene() {
    auto scene = Scene::createWithPhysics();
    if (auto layer = create()) scene->addChild(layer);
    return scene;
}

std::shared_ptr<MainMenu> MainMenu::create() {
    auto layer = std::make_shared<MainMenu>();
    return layer->init() ? layer : nullptr;
}

Node* MainMenu::menuChild(const char* name) const {
    Node* n = menuNode_ ? menuNode_->getChildByName(name) : nullptr;
    if (!n) STAGE_LOGW(kTag, "%s has no node \"%s\"", kMenuFile, name);
    return n;
}

// Every call creates its own timeline, so one file can drive a node twice, as for the girl. The
// returned pointer owns nothing and relies on the node's running action to keep the timeline. A
// missing node gives null, which callers test before playing.
Timeline* MainMenu::holdTimeline(const char* file, Node* node) {
    if (!node) return nullptr;
    auto timeline = SceneReader::createTimeline(file);
    node->runAction(timeline);
    timeline->gotoFrameAndPause(0);
    return timeline.get();
}

bool MainMenu::init() {
    if (!Layer::init()) return false;
    // Done before this menu loads its own pictures, so leftovers of earlier scenes need not share
    // memory with them.
    Engine::get().textures().removeUnusedTextures();

    // The first main menu of a run asks for the more-apps metadata once more.
    if (!read(keys::dDone)) {
        // Set without waiting for the result, so a failed request is not repeated here by later
        // menus while the flag stays set.
        write(keys::dDone, true);
        Promotion::getInstance()->callforMoreApps();
    }
    Root::getInstance()->showAds(1);
    Root::getInstance()->loadAds(2);

    Size visible = Engine::get().director().visibleSize();
    // The extra height goes on top only, because the node sits at half the enlarged size. With a
    // visible area of 960 by 640 the box is 960 by 840 around (480, 420), so its bottom edge stays
    // at 0 and its top is at 840.
    Size box(visible.width, visible.height + kEdgeHeadroom);
    auto body = PhysicsBody::createEdgeBox(box, PhysicsMaterial{0.1f, 0.5f, 0.5f}, 3);
    auto edgeNode = Node::make();
    edgeNode->setPosition(box.width / 2, box.height / 2);
    edgeNode->setPhysicsBody(body);
    edgeBody_ = body.get();
    addChild(edgeNode);

    Device::setAccelerometerEnabled(true);
    auto accel = AccelerationListener::create([this](const Acceleration& a, Event* e) { onAcceleration(a, e); });
    Engine::get().events().addEventListenerWithSceneGraphPriority(accel, this);

    auto touch = TouchListener::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touch->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touch->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touch->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Engine::get().events().addEventListenerWithSceneGraphPriority(touch, this);

    // Nothing else owns these nodes before onEnter adds them; without the shared pointers the
    // plain ones below would dangle.
    pendingHeart_ = ParticleSystem::create("particles/playHeart.plist");
    pendingStars_ = ParticleSystem::create("particles/stars.plist");
    pendingShine_ = ParticleSystem::create("particles/shineStar.plist");
    heartParticle_ = pendingHeart_.get();
    starsParticle_ = pendingStars_.get();
    shineParticle_ = pendingShine_.get();

    pendingMenu_ = SceneReader::createNode(kMenuFile);
    menuNode_ = pendingMenu_.get();
    menuNode_->setPosition(0, 0);
    menuTimeline_ = holdTimeline(kMenuFile, menuNode_);

    playbackGroundMusic("bg.mp3");

    playButton_ = menuChild("Playbtn");
    playTimeline_ = holdTimeline("MainPlaybtn.csb", playButton_);

    moreFunButton_ = menuChild("MoreFun");
    moreFunTimeline_ = holdTimeline("MainMoreFun.csb", moreFunButton_);
    if (moreFunButton_) {
        // Out of sight until its animation brings it in.
        moreFunButton_->setScale(0);
        moreFunButton_->setOpacity(0);
        moreFunButton_->setVisible(false);
    }

    titleNode_ = menuChild("Title");
    titleTimeline_ = holdTimeline("MainTitle.csb", titleNode_);

    girlNode_ = menuChild("Girl");
    // Two timelines from one file: breathing starts here, and the main animation starts on the
    // other after the transition, so neither call to play replaces the other's clip.
    girlBreathTimeline_ = holdTimeline("MainGirl.csb", girlNode_);
    girlMainTimeline_ = holdTimeline("MainGirl.csb", girlNode_);
    if (girlBreathTimeline_) girlBreathTimeline_->play("Breathing", true);
    return true;
}

void MainMenu::onEnter() {
    addSoundButton(680, 40, this);

    heartParticle_->setPosition(320, 480);
    addChild(pendingHeart_, 6);
    // Hearts wait for a touch and the shine is silenced too, while the stars are left running.
    heartParticle_->stopSystem();
    shineParticle_->setPosition(290, 220);
    addChild(pendingShine_, 6);
    shineParticle_->stopSystem();
    starsParticle_->setPosition(320, 480);
    addChild(pendingStars_, 6);

    addChild(pendingMenu_, 0);

    exitDialog_ = exitMenu::attachTo(this);
    // Called last, so the menu, particles and exit dialog are already in place when the base class
    // enters.
    Layer::onEnter();
}

void MainMenu::onEnterTransitionDidFinish() {
    Layer::onEnterTransitionDidFinish();
    if (girlMainTimeline_) girlMainTimeline_->play("MainAni", true);
    // The girl moves at once and the rest follows half a second later. Each timeline is tested by
    // itself, so one missing node does not stop the others or the welcome sound.
    runAction(sequence({wait(0.5), call([this] {
                            if (menuTimeline_) menuTimeline_->play("RatRun", true);
                            if (moreFunTimeline_) moreFunTimeline_->play("MoreFunAni", true);
                            if (playTimeline_) playTimeline_->play("playbtnAni", true);
                            if (titleTimeline_) titleTimeline_->play("TitleAni", true);
                            playEffect("sounds/welcome.mp3", false);
                        })}));
}

bool MainMenu::onTouchBegan(Touch* touch, Event*) {
    STAGE_LOGD(kTag, " __ %d  __ e = %d", read(keys::touchState) ? 1 : 0, 0);
    playEffect(kSelection, false);
    Vec2 p = convertToNodeSpace(touch->location());
    // Restarts the emission that the end of the previous touch stopped.
    heartParticle_->resetSystem();
    heartParticle_->setPosition(p);

    if (playButton_ && playButton_->boundingBox().contains(p)) {
        write(keys::callFromMain, true);
        // Cuts off the tap sound started above, which is then played afresh for the button.
        stopAllEffect();
        // Must precede nextScene: it builds the new scene immediately, and clearing later would
        // remove listeners registered during that construction.
        Engine::get().events().removeAllEventListeners();
        disableSceneTouch();
        playEffect(kSelection, false);
        runScene(nextScene(SceneId::MainMenu, Exit::Forward));
        return true;
    }
    // Rate us and more fun may overlap: both pages open, rate us first. They are for parents: with the gate in
    // the build they open once an adult has passed it, without it at once.
    const bool gated = ParentalGate::enabled();
    // Looked up directly and not through menuChild, so a missing node does not log a warning on
    // every touch.
    Node* rateUs = menuNode_->getChildByName("RateUs");
    bool store = rateUs && rateUs->boundingBox().contains(p);
    if (store) {
        stopAllEffect();
        playEffect(kSelection, false);
        if (!gated) openStorePage();
    }
    bool developer = moreFunButton_ && moreFunButton_->boundingBox().contains(p);
    if (developer) {
        stopAllEffect();
        playEffect("sounds/updated/selection.mp3", false);
        if (!gated) openDeveloperPage();
    }
    // One gate serves both targets: a touch inside both boxes asks once, then opens the store page
    // and the developer page in that order. The two flags are captured by value because the
    // callback may run after this method has returned.
    if (gated && (store || developer)) {
        ParentalGate::guard(this, [this, store, developer] {
            if (store) openStorePage();
            if (developer) openDeveloperPage();
        });
    }
    // Claims the touch even when no button was hit; otherwise the move and end events that steer
    // and stop the hearts would not arrive.
    return true;
}

void MainMenu::onTouchMoved(Touch* touch, Event*) {
    heartParticle_->setPosition(convertToNodeSpace(touch->location()));
}

void MainMenu::onTouchEnded(Touch*, Event*) { heartParticle_->stopSystem(); }

// An interrupted touch gets no end event, so the trail has to be stopped here too.
void MainMenu::onTouchCancelled(Touch*, Event*) { heartParticle_->stopSystem(); }

void MainMenu::onAcceleration(const Acceleration&, Event*) {}

void MainMenu::openStorePage() { openAddress(kStoreDetails + buildSettings().storePackageId); }

void MainMenu::openDeveloperPage() { openAddress(buildSettings().developerPageUrl); }

}  // namespace cake
