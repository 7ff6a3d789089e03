/*
 * Runs the exit dialog as two states, open and closed, switched by the back key and the panel's
 * buttons. init() registers touch and then, unless an exit image is already there, loadDefault()
 * adds the key listener, the backdrop and the panel. open() and close() play the panel's
 * animations and publish the state through the stored keys touchState and exitVisible. Those keys
 * are shared with the rest of the game, so the order and delay of their writes matter.
 */
#include "game/screens/exitMenu.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/Process.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/timeline/SceneReader.h"
#include "game/common/Keys.h"

namespace cake {

using namespace stage;

namespace {
constexpr const char* kTag = "exitMenu";
constexpr const char* kPanelFile = "exitMenu.csb";
constexpr int kKeyPriority = 3;
constexpr double kUnlockDelay = 1.5;
constexpr double kHiddenDelay = 0.1;

// A null parent gives null without a log line, so lookups can be chained: if "text" is missing,
// one warning appears and the searches for "yes" and "no" stay quiet.
Node* child(Node* parent, const char* name) {
    if (!parent) return nullptr;
    Node* n = parent->getChildByName(name);
    if (!n) STAGE_LOGW(kTag, "%s has no node \"%s\" under \"%s\"", kPanelFile, name, parent->name().c_str());
    return n;
}
}  // namespace

std::shared_ptr<exitMenu> exitMenu::createExitMenu(Menu* menu, Layer* host) {
    auto dialog = std::make_shared<exitMenu>();
    return dialog->init(menu, host) ? dialog : nullptr;
}

// The host owns the dialog; the returned pointer is borrowed. Without a host the new dialog is
// dropped again and its destructor takes the key listener out.
exitMenu* exitMenu::attachTo(Layer* host) {
    auto dialog = createExitMenu(nullptr, host);
    if (!dialog || !host) return nullptr;
    dialog->setGlobalZOrder(10);
    host->addChild(dialog, 30);
    return dialog.get();
}

exitMenu::~exitMenu() {
    if (keyboardListener_ && Engine::running()) Engine::get().events().removeEventListener(keyboardListener_.get());
}

bool exitMenu::init(Menu* menu, Layer* host) {
    if (!Layer::init()) return false;
    hostMenu_ = menu;
    hostLayer_ = host;
    STAGE_LOGD(kTag, "exit 1: layer ready");

    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Engine::get().events().addEventListenerWithSceneGraphPriority(touchListener_, this);
    STAGE_LOGD(kTag, "exit 2: touch listener");

    // The host side may have built its own exit picture; then this dialog stays empty.
    if (read(keys::downloadExitImageComplete)) {
        STAGE_LOGD(kTag, "exit 3: host exit image, no default panel");
        // All panel pointers stay null on this path and no key listener exists, so the back key
        // does not open this dialog and onTouchBegan() returns at its first test.
        return true;
    }
    loadDefault();
    return true;
}

void exitMenu::loadDefault() {
    // While isOnMain is set, touchState keeps the value it has.
    if (!read(keys::isOnMain)) write(keys::touchState, true);
    isOpen_ = false;

    keyboardListener_ = KeyboardListener::create();
    keyboardListener_->onKeyReleased = [this](KeyCode code, Event* e) { onKeyReleased(code, e); };
    Engine::get().events().addEventListenerWithFixedPriority(keyboardListener_, kKeyPriority);
    STAGE_LOGD(kTag, "exit 4: key listener");

    auto dim = SceneReader::createNode("Armatures/black.csb");
    dim->setPosition(480, 320);
    dim->setAnchorPoint({0.5f, 0.5f});
    dim->setGlobalZOrder(2);
    addChild(dim, 0);
    dim->setVisible(false);
    dimLayer_ = dim.get();

    auto panel = SceneReader::createNode(kPanelFile);
    panel->setPosition(480, 320);
    panel->setAnchorPoint({0.5f, 0.5f});
    panel->setGlobalZOrder(2);
    addChild(panel, 0);
    panel_ = panel.get();

    auto timeline = SceneReader::createTimeline(kPanelFile);
    // The timeline must run on the panel before it can be driven; frame 0 then holds the closed
    // pose until open() plays "exitIn".
    panel_->runAction(timeline);
    timeline->gotoFrameAndPause(0);
    panelTimeline_ = timeline.get();
    STAGE_LOGD(kTag, "exit 5: panel");

    textNode_ = child(panel_, "text");
    yesButton_ = child(textNode_, "yes");
    noButton_ = child(textNode_, "no");
    STAGE_LOGD(kTag, "exit 6: buttons");
}

void exitMenu::onEnterTransitionDidFinish() { Layer::onEnterTransitionDidFinish(); }

void exitMenu::onKeyReleased(KeyCode code, Event*) {
    // Acts on release, so holding the key down switches the dialog once and not repeatedly.
    if (code != KeyCode::Back && code != KeyCode::Backspace) return;
    if (isOpen_) close(true);
    else open();
}

void exitMenu::open() {
    isOpen_ = true;
    // Stays false while the dialog is open, and for kUnlockDelay after it closes.
    write(keys::touchState, false);
    if (panelTimeline_) panelTimeline_->play("exitIn", false);
    if (dimLayer_) dimLayer_->setVisible(true);
    write(keys::exitVisible, true);
    if (hostMenu_) hostMenu_->setEnabled(false);
}

void exitMenu::close(bool clearVisibleNow) {
    isOpen_ = false;
    // The delayed writes belong to this close: a dialog opened again meanwhile keeps its own state.
    runAction(sequence({wait(kUnlockDelay), call([this] {
                            if (!isOpen_) write(keys::touchState, true);
                        })}));
    if (panelTimeline_) panelTimeline_->play("exitOut", false);
    if (dimLayer_) dimLayer_->setVisible(false);
    if (clearVisibleNow) write(keys::exitVisible, false);
    // For a touch on "no" this is the write that clears the key; after the back key it repeats a
    // write already made.
    runAction(sequence({wait(kHiddenDelay), call([this] {
                            if (!isOpen_) write(keys::exitVisible, false);
                        })}));
    if (hostMenu_) hostMenu_->setEnabled(true);
}

void exitMenu::quit() {
    // Must come before terminateProcess(), which saves the store: otherwise the next start would
    // read a dialog that is still showing.
    write(keys::exitVisible, false);
    Engine::get().director().end();
    terminateProcess(0);  // writes the store back first
}

bool exitMenu::onTouchBegan(Touch* touch, Event*) {
    if (!textNode_) return false;
    // The buttons are children of the text node, so their boxes are compared in that node's space.
    // It moves with the panel's animation, and the conversion follows it.
    Vec2 p = textNode_->convertToNodeSpace(touch->location());
    // The buttons are tested whatever the state: the panel's closed pose keeps them out of reach.
    if (noButton_ && noButton_->boundingBox().contains(p)) close(false);
    if (yesButton_ && yesButton_->boundingBox().contains(p)) quit();
    return false;
}

}  // namespace cake
