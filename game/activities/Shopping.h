// Shopping: eighteen goods, one at a time, into the trolley, then the coin.
#pragma once

#include <array>

#include "game/activities/ActivityScene.h"
#include "game/activities/ItemChain.h"
#include "game/activities/ReactionPlayer.h"

namespace cake {

class GamePlaySceneShopping : public ActivityScene {
public:
    static constexpr int kItemCount = 18;
    // The items that stand on a tray, in the order of the tray fields.
    static constexpr std::array<int, 5> kTrayItems = {3, 4, 6, 7, 8};

    GamePlaySceneShopping();
    static std::shared_ptr<stage::Scene> createScene();

    // Read access for tests and tools.
    stage::Node* item(int i) const { return items_.item(i); }
    stage::Node* trayOf(int i) const;  // null for an item without a tray
    bool itemActive(int i) const { return items_.active(i); }
    bool itemDragging(int i) const { return items_.dragging(i); }
    stage::Vec2 itemHome(int i) const { return items_.home(i); }
    int currentItem() const { return items_.current(); }
    bool coinActive() const { return coinActive_; }
    stage::Node* coinNode() const { return coinNode_; }
    stage::Node* handPointer() const { return handPointer_; }
    stage::Node* trolleyNode() const { return trolleyNode_; }
    stage::Node* starMarker() const { return starMarker_; }

protected:
    void setupContent() override;
    void addHandPointer() override;
    void enterExtras() override;
    void introStep() override;
    void onHome() override;
    void onNext() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchMovedContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    void pickUp(int i);
    void drop(int k);
    void pay();
    // The steps of a purchase.
    void advance(int k);  // the star moves on to item k + 1, which becomes active
    void walkBack();      // after item 5: the girl walks back before item 6 is offered
    void offer(int i);    // the star shows and item i becomes active
    void offerCoin();     // after the last item: the hand points at the coin
    // What follows the reward, 3 s after the drop of item k.
    std::vector<TimedStep> afterPurchase(int k);

    ItemChain items_;  // the goods, each carried to the trolley
    ReactionPlayer player_;
    std::array<stage::Node*, kTrayItems.size()> trays_{};
    stage::Node* coinNode_ = nullptr;
    bool coinActive_ = false;
    stage::Node* handPointer_ = nullptr;
    stage::Node* trolleyNode_ = nullptr;
    stage::Timeline* handTimeline_ = nullptr;
    stage::Timeline* trolleyTimeline_ = nullptr;
    stage::Node* starMarker_ = nullptr;
};

}  // namespace cake
