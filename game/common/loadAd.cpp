/*
 * Covers a scene with a picture overlay, disables its menu and asks the host to load and then show
 * an advertisement of kind 2. loadInterAd stores the layer and menu, and showImage builds the
 * overlay on them. With useCase 1 or 2, short timed actions show the advertisement and take the
 * overlay down again; with other values it waits for onCloseReturn. The state is shared through
 * the settings store: isOnLoading is true during the wait, and BigBannerload turns true when the
 * overlay is gone.
 */
#include "game/common/loadAd.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "game/common/Keys.h"
#include "game/common/Root.h"

namespace cake {

using namespace stage;

namespace {
const char* const kBackground = "promotion/Adloading/bg.png";
const char* const kStrip = "promotion/Adloading/strip.png";
const char* const kBar = "promotion/Adloading/bar.png";
}  // namespace

void loadAd::loadInterAd(Layer* layer, Menu* menu) {
    hostLayer_ = layer;
    hostMenu_ = menu;
    showImage();
}

void loadAd::showImage() {
    if (!hostLayer_) return;
    // The overlay comes back with every scene: keep its pictures decoded rather than read them each time.
    TextureCache& textures = Engine::get().textures();
    for (const char* image : {kBackground, kStrip, kBar}) textures.keepImage(image);
    auto bg = Sprite::create(kBackground);
    bg->setPosition(0, 0);
    bg->setAnchorPoint({0, 0});
    hostLayer_->addChild(bg, 11);
    // The layer owns the node; this member only points at it and must be nulled before the node is
    // removed.
    overlayBg_ = bg.get();
    write(keys::BigBannerload, false);
    if (hostMenu_) hostMenu_->setEnabled(false);
    Root::getInstance()->loadAds(2);
    // Measured from the background's lower left corner, which sits at the layer's origin: a
    // visible width of 1280 gives (640, 70).
    barPosition_ = Vec2(Engine::get().director().visibleSize().width / 2, 70);
    write(keys::isOnLoading, true);
    hostLayer_->setScaleY(1.0f);

    auto strip = Sprite::create(kStrip);
    strip->setPosition(barPosition_);
    overlayBg_->addChild(strip, 3);
    overlayStrip_ = strip.get();

    auto bar = ProgressTimer::create(Sprite::create(kBar));
    bar->setType(ProgressTimer::Type::Bar);
    bar->setPosition(barPosition_);
    bar->setBarChangeRate({1, 0});
    bar->setMidpoint({0, 0.5f});
    bar->setPercentage(0);
    overlayBg_->addChild(bar, 5);
    bar->setVisible(false);
    progressBar_ = bar.get();

    // The key's default is 2, so a store without this value takes the timed path.
    int useCase = read(keys::useCase);
    write(keys::load, 1);
    if (useCase != 1 && useCase != 2) return;  // stays up until onCloseReturn or the scene ends

    // The three timed steps add up to about 0.003 s. isOnLoading falls before the overlay goes, so
    // an onCloseReturn that arrives after that point returns at once and leaves the cleanup to
    // this sequence.
    progressBar_->runAction(sequence({
        wait(0.001),
        progressTo(0.001, 100),
        call([] {
            write(keys::isOnLoading, false);
            STAGE_LOGD("loadAd", "i am back form hell");
        }),
        wait(0.001),
        call([this] {
            // One step: removing the overlay stops this very sequence.
            if (overlayBg_) {
                // The local copy keeps the node to remove while the members are cleared first, so
                // none of them is left pointing at a destroyed node.
                Node* bgNode = overlayBg_;
                overlayBg_ = nullptr;
                overlayStrip_ = nullptr;
                progressBar_ = nullptr;
                if (hostLayer_) hostLayer_->removeChild(bgNode, true);
            }
            if (hostMenu_) hostMenu_->setEnabled(true);
            write(keys::BigBannerload, true);
        }),
    }));
    // Runs on the host layer and not on the bar: removing the overlay stops the bar's actions and
    // could otherwise cancel this request.
    hostLayer_->runAction(sequence({wait(0.001), call([] { Root::getInstance()->showAds(2); })}));
}

void loadAd::onCloseReturn() {
    // Acts only during the wait. The flag is cleared below, so a second call in a row stops here.
    if (!read(keys::isOnLoading)) return;
    STAGE_LOGD("loadAd", "i am called onCloseReturn");
    write(keys::BigBannerload, true);
    STAGE_LOGD("loadAd", "i am called onCloseReturn 0");
    write(keys::isOnLoading, false);
    STAGE_LOGD("loadAd", "i am called onCloseReturn 1");
    if (overlayBg_) {
        STAGE_LOGD("loadAd", "i am called onCloseReturn 12");
        Node* bgNode = overlayBg_;
        overlayBg_ = nullptr;
        overlayStrip_ = nullptr;
        progressBar_ = nullptr;
        bgNode->removeFromParent(true);
        STAGE_LOGD("loadAd", "i am called onCloseReturn 13");
    }
    STAGE_LOGD("loadAd", "i am called onCloseReturn 2");
    if (hostMenu_) hostMenu_->setEnabled(true);
    STAGE_LOGD("loadAd", "i am called onCloseReturn 3");
}

void loadAd::returnFromAD() { STAGE_LOGD("loadAd", "i am called returnFromAD"); }

}  // namespace cake
