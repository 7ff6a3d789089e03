// Shopping: eighteen goods, one at a time, into the trolley, then the coin.
#pragma once

#include <array>

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneShopping : public ActivityScene {
public:
    static constexpr int kItemCount = 18;
    // The items that stand on a tray, in the order of the tray fields.
    static constexpr std::array<int, 5> kTrayItems = {3, 4, 6, 7, 8};

    GamePlaySceneShopping();
    static std::shared_ptr<stage::Scene> createScene();

    // Read access for tests and tools.
    stage::Node* item(int i) const { return valid(i) ? items_[i] : nullptr; }
    stage::Node* trayOf(int i) const;  // null for an item without a tray
    bool itemActive(int i) const { return valid(i) && itemActive_[i]; }
    bool itemDragging(int i) const { return valid(i) && itemDragging_[i]; }
    stage::Vec2 itemHome(int i) const { return valid(i) ? itemHome_[i] : stage::Vec2(); }
    int currentItem() const { return currentItem_; }
    bool coinActive() const { return coinActive_; }
    stage::Node* coinNode() const { return coinNode_; }
    stage::Node* girlNode() const { return girlNode_; }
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
    static bool valid(int i) { return i >= 0 && i < kItemCount; }

    void pickUp(int i);
    void drop(int k);
    void pay();
    // The steps of a purchase.
    void sendHome(int k);   // a released item glides home; touches wait for it
    void advance(int k);    // the star moves on to item k + 1, which becomes active
    void walkBack();        // after item 5: the girl walks back before item 6 is offered
    void offer(int i);      // the star shows and item i becomes active
    void offerCoin();       // after the last item: the hand points at the coin
    // What follows the reward, 3 s after the drop of item k.
    std::vector<TimedStep> afterPurchase(int k);

    std::array<stage::Node*, kItemCount> items_{};
    std::array<stage::Node*, kTrayItems.size()> trays_{};
    stage::Node* coinNode_ = nullptr;
    std::array<bool, kItemCount> itemActive_{};
    std::array<bool, kItemCount> itemDragging_{};
    int currentItem_ = 0;
    std::array<stage::Vec2, kItemCount> itemHome_{};
    bool coinActive_ = false;
    stage::Node* girlNode_ = nullptr;
    stage::Node* handPointer_ = nullptr;
    stage::Node* trolleyNode_ = nullptr;
    stage::Timeline* girlBreathTimeline_ = nullptr;
    stage::Timeline* girlMainTimeline_ = nullptr;
    stage::Timeline* handTimeline_ = nullptr;
    stage::Timeline* trolleyTimeline_ = nullptr;
    stage::Node* starMarker_ = nullptr;
};

}  // namespace cake
