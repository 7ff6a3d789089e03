/*
 * Turns touches into purchases. A touch goes to the item chain, whose drag callback reaches
 * drop(), and the player runs the shared reward followed by the steps afterPurchase() picks for
 * that good. Those steps offer the next good, walk the girl back first, or offer the coin. The
 * star marker, hidden at pick-up, is shown again on whichever good is due, and coinActive_ decides
 * whether a tap can pay.
 */
#include "game/activities/Shopping.h"

#include <algorithm>
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {

// Ignores null, which callers rely on: trayOf() gives null for the goods that have no tray.
void show(Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

void play(Timeline* timeline, const std::string& name, bool loop) {
    if (timeline) timeline->play(name, loop);
}

// A good in the trolley: it vanishes into the trolley's animation with a sound, and a second later the
// praise, the girl's joy and the burst.
const Reaction& purchaseReaction() {
    using Op = ReactionOp;
    // HideItem and DropAnim name no chain, so they use index 0, the only chain given to player_ in
    // setupContent().
    static const Reaction r{{{Op::HideItem}, {Op::DropAnim}, {Op::Sound, "sounds/completion.mp3"}},
                            {{1, {{Op::Praise}, {Op::GirlAnim, "MainAni"}, {Op::Burst}}}}};
    return r;
}

}  // namespace

GamePlaySceneShopping::GamePlaySceneShopping()
    : ActivityScene({"Shopping.csb", {760, 40}, Vec2(920, 40), {840, 40}, true, "particles/tinyExp.plist"}) {}

std::shared_ptr<Scene> GamePlaySceneShopping::createScene() { return createSceneOf<GamePlaySceneShopping>(); }

// Maps an item number to its slot in kTrayItems: item 6 is the third entry, so it gives trays_[2],
// while item 5 is not listed and gives null.
Node* GamePlaySceneShopping::trayOf(int i) const {
    auto it = std::find(kTrayItems.begin(), kTrayItems.end(), i);
    return it == kTrayItems.end() ? nullptr : trays_[it - kTrayItems.begin()];
}

void GamePlaySceneShopping::setupContent() {
    setUpGirl("ShoppingGirl.csb");

    trolleyNode_ = child(mainNode_, "Troylee");
    trolleyTimeline_ = heldTimeline(trolleyNode_, "ShoppingTrolee.csb");

    starMarker_ = child(mainNode_, "StarShine");
    // Keeps the star above a carried good, which pickUp() raises to 1.
    if (starMarker_) starMarker_->setLocalZOrder(2);

    coinNode_ = child(mainNode_, "dummyCoin");
    coinActive_ = false;

    std::vector<Node*> items;
    items.reserve(kItemCount);
    for (int i = 0; i < kItemCount; ++i) items.push_back(child(mainNode_, "item" + std::to_string(i)));
    for (size_t t = 0; t < kTrayItems.size(); ++t) trays_[t] = child(items[kTrayItems[t]], "tray");
    // The finger, not the good, must be over the trolley; the star marks the good to buy, and a good going
    // home gets its tray and the star back once it is there.
    ChainRules rules;
    rules.drop = DropRule::FingerInside;
    rules.pickUpAnimation = false;
    rules.hint = [this](int i) {
        show(trayOf(i), true);
        show(starMarker_, true);
    };
    rules.pickedUp = [this](int i) { pickUp(i); };
    rules.goingHome = [this](int) { show(handPointer_, false); };
    items_.setup(this, std::move(items), kItemCount, trolleyNode_, trolleyTimeline_, "", std::move(rules));
    // Must follow setup(), which hands the chain its goods; their positions at this point become
    // the places they return to.
    items_.takeHomes();
    player_.setup(this, {&items_});
}

void GamePlaySceneShopping::addHandPointer() {
    handPointer_ = child(mainNode_, "HandPointer");
    handTimeline_ = heldTimeline(handPointer_, "HandPointerindi.csb");
    show(handPointer_, false);
    // The loop starts while the pointer is hidden, so picking up and dropping only switch its
    // visibility.
    play(handTimeline_, "Handpointerindi", true);
}

void GamePlaySceneShopping::enterExtras() { loadInterAd(this, nullptr); }

void GamePlaySceneShopping::introStep() { offer(0); }

void GamePlaySceneShopping::onHome() { leaveAfterHalfSecond(routeFrom(SceneId::Shopping, Exit::Home)); }

void GamePlaySceneShopping::onNext() { goOn(routeFrom(SceneId::Shopping, Exit::Next)); }

bool GamePlaySceneShopping::touchBeganContent(Vec2 p) {
    restartTrail(p);
    // The goods come first: the coin is tested only when the touch picked nothing up.
    if (items_.pickUp(p, [] {})) return true;
    if (coinActive_ && hits(coinNode_, p)) pay();
    return true;
}

// The strip is out of bounds: an item touching it is not bought.
void GamePlaySceneShopping::touchMovedContent(Vec2 p) {
    // A purchase starts from this callback, while the finger is still moving; touchEndedContent()
    // only releases.
    items_.drag(p, [this](int k) { drop(k); });
}

void GamePlaySceneShopping::touchEndedContent(Vec2) { items_.release(); }

void GamePlaySceneShopping::pickUp(int i) {
    show(starMarker_, false);
    show(handPointer_, true);
    items_.item(i)->setLocalZOrder(1);
    show(trayOf(i), false);
}

void GamePlaySceneShopping::drop(int k) {
    show(handPointer_, false);
    player_.play(purchaseReaction(), afterPurchase(k));
}

// The waits add to the reward's own 1 s. After item 5 the walk starts 3 s after the drop and item
// 6 is offered at about 4.33 s; after item 17 the coin is offered at 4 s; otherwise the next good
// comes at 3 s.
std::vector<TimedStep> GamePlaySceneShopping::afterPurchase(int k) {
    if (k == 5) return {{2, [this] { walkBack(); }}, {1.3333, [this] { offer(6); }}};
    // The last item: one more second before the coin is offered.
    if (k == kItemCount - 1) return {{2 + 1, [this] { offerCoin(); }}};
    return {{2, [this, k] { advance(k); }}};
}

void GamePlaySceneShopping::advance(int k) {
    if (!items_.inRange(k + 1)) return;
    Node* next = items_.item(k + 1);
    // Placed before it is shown, so the star does not flash at the previous good's spot.
    if (starMarker_ && next) starMarker_->setPosition(next->position());
    show(starMarker_, true);
    touchLocked_ = false;
    items_.activate(k + 1);
}

void GamePlaySceneShopping::walkBack() {
    // The star is still hidden since the pick-up, so this jump is unseen; offer(6) shows it once
    // the walk has had its time.
    if (starMarker_ && items_.item(6)) starMarker_->setPosition(items_.item(6)->position());
    play(mainTimeline_, "GirlMoveBack", false);
}

void GamePlaySceneShopping::offer(int i) {
    show(starMarker_, true);
    items_.activate(i);
}

void GamePlaySceneShopping::offerCoin() {
    // Loops until pay() stops the main timeline.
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
    // Cleared in the same call that starts the payment, so a second tap on the coin does not
    // replay it.
    coinActive_ = false;
}

}  // namespace cake
