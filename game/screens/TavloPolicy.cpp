/*
 * Builds the policy panel and closes it on a tap on the cross. init() only registers the touch
 * listener and hides the menu; showpolicyBg() adds the sprites and, unless privacyload is set, the
 * web page. Closing sets that key, removes the page and hides the sprites, while the layer itself
 * stays in place.
 */
#include "game/screens/TavloPolicy.h"

#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/WebView.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/screens/ParentalGate.h"

namespace cake {

using namespace stage;

std::shared_ptr<TavloPolicy> TavloPolicy::createTavloPolicy(Menu* menu, Layer* parent) {
    return create(menu, parent);
}

std::shared_ptr<TavloPolicy> TavloPolicy::create(Menu* menu, Layer* parent) {
    auto layer = std::make_shared<TavloPolicy>();
    return layer->init(menu, parent) ? layer : nullptr;
}

bool TavloPolicy::init(Menu* menu, Layer*) {
    if (!Layer::init()) return false;
    touchListener_ = TouchListener::create();
    touchListener_->setSwallowTouches(true);
    // Swallowing applies only to a claimed touch, and onTouchBegan() claims none.
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    Engine::get().events().addEventListenerWithSceneGraphPriority(touchListener_, this);
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    return true;
}

void TavloPolicy::showpolicyBg() {
    auto background = Sprite::create("privecypolicy/backPenal.png");
    background->setPosition(480, 320);
    addChild(background, 4);
    policyBackground_ = background.get();

    auto white = Sprite::create("privecypolicy/white.png");
    white->setPosition(480, 320);
    addChild(white, 0);
    policyWhite_ = white.get();

    // The cross must exist before guard() is called: without a gate the callback runs at once and
    // reads policyCross_.
    auto cross = Sprite::create("privecypolicy/cross.png");
    cross->setPosition(926.2f, 45.63f);
    cross->setScale(0.72f);
    addChild(cross, 8);
    policyCross_ = cross.get();

    // A player who closed the policy once is not shown the page again. The page is a link out of the game:
    // behind the gate when the build has one (the frame stays up either way).
    if (!read(keys::privacyload)) {
        ParentalGate::guard(this, [this] {
            // With a gate this runs some seconds later, so the state is tested again: no second
            // page, and none over a panel that has been closed.
            if (policyWebView_ || !policyCross_->isVisible()) return;
            auto page = WebView::create();
            page->loadURL(buildSettings().privacyPolicyUrl);
            page->setPosition(475.26f, 304.47f);
            page->setContentSize(Size(800, 400));
            page->setScalesPageToFit(true);
            addChild(page, 0);
            policyWebView_ = page.get();
        });
    }
}

bool TavloPolicy::onTouchBegan(Touch* touch, Event*) {
    // The cross's bounding box is in this layer's space, so the touch is converted to it first.
    Vec2 p = convertToNodeSpace(touch->location());
    if (policyCross_ && policyCross_->isVisible() && policyCross_->boundingBox().contains(p)) {
        write(keys::privacyload, true);
        if (policyBackground_) policyBackground_->setVisible(false);
        if (policyWebView_) {
            Node* page = policyWebView_;
            // Cleared before the removal, so policyWebView() never hands out a page that is gone.
            policyWebView_ = nullptr;
            removeChild(page, true);
        }
        // A hidden cross fails the test above, so later taps on the same spot do nothing.
        policyCross_->setVisible(false);
        if (policyWhite_) policyWhite_->setVisible(false);
    }
    return false;  // the layers below get the touch too
}

}  // namespace cake
