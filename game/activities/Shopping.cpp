#include "game/activities/Shopping.h"

#include <algorithm>
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {

constexpr double kReturnTime = 0.3;  // a released item's way home; touches wait for it

void show(Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

void play(Timeline* timeline, const std::string& name, bool loop) {
    if (timeline) timeline->play(name, loop);
}

}  // namespace

GamePlaySceneShopping::GamePlaySceneShopping()
    : ActivityScene({"Shopping.csb", {760, 40}, Vec2(920, 40), {840, 40}, true, "particles/tinyExp.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneShopping::createScene() { return createSceneOf<GamePlaySceneShopping>(); }

Node* GamePlaySceneShopping::trayOf(int i) const {
    auto it = std::find(kTrayItems.begin(), kTrayItems.end(), i);
    return it == kTrayItems.end() ? nullptr : trays_[it - kTrayItems.begin()];
}

void GamePlaySceneShopping::setupContent() {
    girlNode_ = child(mainNode_, "Girl");
    girlBreathTimeline_ = heldTimeline(girlNode_, "ShoppingGirl.csb");
    girlMainTimeline_ = heldTimeline(girlNode_, "ShoppingGirl.csb");
    play(girlBreathTimeline_, "Breathing", true);

    trolleyNode_ = child(mainNode_, "Troylee");
    trolleyTimeline_ = heldTimeline(trolleyNode_, "ShoppingTrolee.csb");

    starMarker_ = child(mainNode_, "StarShine");
    if (starMarker_) starMarker_->setLocalZOrder(2);

    coinNode_ = child(mainNode_, "dummyCoin");
    coinActive_ = false;

    for (int i = 0; i < kItemCount; ++i) {
        items_[i] = child(mainNode_, "item" + std::to_string(i));
        itemActive_[i] = false;
        itemDragging_[i] = false;
        itemHome_[i] = items_[i] ? items_[i]->position() : Vec2();
    }
    currentItem_ = 0;
    for (size_t t = 0; t < kTrayItems.size(); ++t) trays_[t] = child(items_[kTrayItems[t]], "tray");
}

void GamePlaySceneShopping::addHandPointer() {
    handPointer_ = child(mainNode_, "HandPointer");
    handTimeline_ = heldTimeline(handPointer_, "HandPointerindi.csb");
    show(handPointer_, false);
    play(handTimeline_, "Handpointerindi", true);
}

void GamePlaySceneShopping::enterExtras() { loadInterAd(this, nullptr); }

void GamePlaySceneShopping::introStep() { offer(0); }

void GamePlaySceneShopping::onHome() { leaveAfterHalfSecond(routeFrom(SceneId::Shopping, Exit::Home)); }

void GamePlaySceneShopping::onNext() { goOn(routeFrom(SceneId::Shopping, Exit::Next)); }

bool GamePlaySceneShopping::touchBeganContent(Vec2 p) {
    restartTrail(p);
    for (int i = 0; i < kItemCount; ++i) {
        if (itemActive_[i] && hits(items_[i], p)) {
            pickUp(i);
            return true;
        }
    }
    if (coinActive_ && hits(coinNode_, p)) pay();
    return true;
}

void GamePlaySceneShopping::touchMovedContent(Vec2 p) {
    const int k = currentItem_;
    if (!itemDragging_[k] || !items_[k]) return;
    items_[k]->setPosition(p);
    if (overlaps(items_[k], topStrip_)) sendHome(k);       // the strip is out of bounds: not bought
    else if (hits(trolleyNode_, p)) drop(k);               // the finger, not the item, must be over it
}

void GamePlaySceneShopping::touchEndedContent(Vec2) {
    if (itemDragging_[currentItem_]) sendHome(currentItem_);
}

void GamePlaySceneShopping::pickUp(int i) {
    playEffect("sounds/selection.mp3", false);
    show(starMarker_, false);
    currentItem_ = i;
    itemDragging_[i] = true;
    show(handPointer_, true);
    items_[i]->setLocalZOrder(1);
    show(trayOf(i), false);
}

void GamePlaySceneShopping::drop(int k) {
    show(handPointer_, false);
    itemActive_[k] = false;
    itemDragging_[k] = false;
    show(items_[k], false);
    play(trolleyTimeline_, "itemDrop" + std::to_string(k), false);
    playEffect("sounds/completion.mp3", false);
    std::vector<TimedStep> steps = {{1, [this] {
                                         praise();
                                         play(girlMainTimeline_, "MainAni", false);
                                         burst();
                                     }}};
    for (auto& s : afterPurchase(k)) steps.push_back(std::move(s));
    runSteps(std::move(steps));
}

std::vector<TimedStep> GamePlaySceneShopping::afterPurchase(int k) {
    if (k == 5) return {{2, [this] { walkBack(); }}, {1.3333, [this] { offer(6); }}};
    // The last item: one more second before the coin is offered.
    if (k == kItemCount - 1) return {{2 + 1, [this] { offerCoin(); }}};
    return {{2, [this, k] { advance(k); }}};
}

void GamePlaySceneShopping::sendHome(int k) {
    touchLocked_ = true;
    itemDragging_[k] = false;
    show(handPointer_, false);
    if (items_[k]) items_[k]->runAction(moveTo(kReturnTime, itemHome_[k]));
    runSteps({{kReturnTime, [this, k] {
                   touchLocked_ = false;
                   show(trayOf(k), true);
                   show(starMarker_, true);
               }}});
}

void GamePlaySceneShopping::advance(int k) {
    if (!valid(k + 1)) return;
    if (starMarker_ && items_[k + 1]) starMarker_->setPosition(items_[k + 1]->position());
    show(starMarker_, true);
    touchLocked_ = false;
    itemActive_[k + 1] = true;
}

void GamePlaySceneShopping::walkBack() {
    if (starMarker_ && items_[6]) starMarker_->setPosition(items_[6]->position());
    play(mainTimeline_, "GirlMoveBack", false);
}

void GamePlaySceneShopping::offer(int i) {
    show(starMarker_, true);
    itemActive_[i] = true;
}

void GamePlaySceneShopping::offerCoin() {
    play(mainTimeline_, "Handindi", true);
    coinActive_ = true;
}

void GamePlaySceneShopping::pay() {
    mainTimeline_->stop();
    mainTimeline_->play("CoinMoveOnTable", false);
    playEffect("sounds/completion.mp3", false);
    runSteps({{1,
               [this] {
                   burst();
                   play(girlMainTimeline_, "MainAni", false);
               }},
              {2, [this] { shakeNodeEase(nextButton_, 15, 0, 1); }}});
    coinActive_ = false;
}

}  // namespace cake
