// Cake making: nine ingredients of the chosen flavour into the bowl, one at a time, then the oven is opened
// and run. The ingredient and oven reactions are the tables of CakeMakingSteps.
#pragma once

#include <array>
#include <string>

#include "game/activities/ActivityScene.h"
#include "game/activities/CakeMakingSteps.h"

namespace cake {

class GamePlaySceneCakeMaking : public ActivityScene {
public:
    GamePlaySceneCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

    void onExit() override;

    // The flavour file for a "CakeSelection" value (1-5), or null outside that range.
    static const char* flavourFile(int selection);

    // Read access for tests and tools.
    stage::Node* item(int i) const { return inRange(i) ? items_[i] : nullptr; }
    stage::Node* bowlDummy() const { return bowlDummy_; }
    stage::Node* flavourNode() const { return flavourNode_; }
    stage::Node* girlNode() const { return girlNode_; }
    stage::Timeline* flavourTimeline() const { return flavourTimeline_; }
    stage::Timeline* girlBreathTimeline() const { return girlBreathTimeline_; }
    stage::Timeline* girlMainTimeline() const { return girlMainTimeline_; }
    bool itemActive(int i) const { return inRange(i) && itemActive_[i]; }
    bool itemDragging(int i) const { return inRange(i) && itemDragging_[i]; }
    stage::Vec2 itemHome(int i) const { return inRange(i) ? itemHome_[i] : stage::Vec2(); }
    int currentItem() const { return currentItem_; }
    int ovenState() const { return ovenState_; }

protected:
    void setupContent() override;
    void introStep() override;
    void onHome() override;
    void onNext() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchMovedContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    static bool inRange(int i) { return i >= 0 && i < kCakeItems; }

    void hint(int k);
    void advance();
    void sendHome();
    void ovenTap();
    void play(const CakeReaction& reaction);
    void perform(const CakeAction& action);

    std::array<stage::Node*, kCakeItems> items_{};
    stage::Node* bowlDummy_ = nullptr;
    std::array<bool, kCakeItems> itemActive_{};
    std::array<bool, kCakeItems> itemDragging_{};
    int currentItem_ = 0;
    std::array<stage::Vec2, kCakeItems> itemHome_{};
    int ovenState_ = 0;
    stage::Node* girlNode_ = nullptr;
    stage::Node* flavourNode_ = nullptr;
    stage::Timeline* girlBreathTimeline_ = nullptr;
    stage::Timeline* girlMainTimeline_ = nullptr;
    stage::Timeline* flavourTimeline_ = nullptr;
    // The looped ingredient sound now playing (0: none), so that it cannot outlive the scene.
    unsigned loopingSound_ = 0;
};

}  // namespace cake
