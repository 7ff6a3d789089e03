// Cupcake and juice making: seven ingredients into the bowl and the oven, then three juice items into the
// jug and the juice machine. The reactions are the tables of CupCakeMakingSteps.h; this class plays them.
#pragma once

#include <array>
#include <vector>

#include "game/activities/ActivityScene.h"
#include "game/activities/CupCakeMakingSteps.h"

namespace cake {

class GamePlaySceneCupCakeMaking : public ActivityScene {
public:
    GamePlaySceneCupCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

    void onExit() override;

    // Read access for tests and tools.
    stage::Node* item(int i) const { return batter(i) ? items_[i] : nullptr; }
    bool itemActive(int i) const { return batter(i) && itemActive_[i]; }
    bool itemDragging(int i) const { return batter(i) && itemDragging_[i]; }
    stage::Vec2 itemHome(int i) const { return batter(i) ? itemHome_[i] : stage::Vec2(); }
    int currentItem() const { return currentItem_; }
    int ovenState() const { return ovenState_; }
    stage::Node* bowlDummy() const { return bowlDummy_; }
    stage::Node* juiceItem(int j) const { return juice(j) ? juiceItems_[j] : nullptr; }
    bool juiceActive(int j) const { return juice(j) && juiceActive_[j]; }
    bool juiceDragging(int j) const { return juice(j) && juiceDragging_[j]; }
    stage::Vec2 juiceHome(int j) const { return juice(j) ? juiceHome_[j] : stage::Vec2(); }
    int currentJuiceItem() const { return currentJuiceItem_; }
    stage::Node* jugDummy() const { return jugDummy_; }
    stage::Node* girlNode() const { return girlNode_; }
    stage::Node* cupcakeArea() const { return cupcakeArea_; }
    stage::Node* juiceArea() const { return juiceArea_; }
    stage::Timeline* cupcakeTimeline() const { return cupcakeTimeline_; }
    stage::Timeline* juiceTimeline() const { return juiceTimeline_; }

protected:
    void setupContent() override;
    void introStep() override;
    void onHome() override;
    void onNext() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchMovedContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    static bool batter(int i) { return i >= 0 && i < cupcake::kItems; }
    static bool juice(int j) { return j >= 0 && j < cupcake::kJuiceItems; }

    void tapOven();
    // Plays a reaction: its immediate actions now, its steps as one timed sequence on the layer.
    void play(const cupcake::Reaction& r);
    void perform(const cupcake::Action& a);
    stage::Timeline* timelineOf(cupcake::Area area) const;
    // Hint, activation, Advance and Send home of either chain.
    void hint(cupcake::Area area, int index);
    void activate(cupcake::Area area, int index);
    void advance(cupcake::Area area);
    void sendHome(cupcake::Area area);

    std::array<stage::Node*, cupcake::kItems> items_{};
    stage::Node* bowlDummy_ = nullptr;
    std::array<stage::Node*, cupcake::kJuiceItems> juiceItems_{};
    stage::Node* jugDummy_ = nullptr;
    std::array<bool, cupcake::kItems> itemActive_{};
    std::array<bool, cupcake::kItems> itemDragging_{};
    int currentItem_ = 0;
    std::array<stage::Vec2, cupcake::kItems> itemHome_{};
    int ovenState_ = 0;
    std::array<bool, cupcake::kJuiceItems> juiceActive_{};
    std::array<bool, cupcake::kJuiceItems> juiceDragging_{};
    int currentJuiceItem_ = 0;
    std::array<stage::Vec2, cupcake::kJuiceItems> juiceHome_{};
    stage::Node* girlNode_ = nullptr;
    stage::Node* cupcakeArea_ = nullptr;
    stage::Node* juiceArea_ = nullptr;
    stage::Timeline* girlBreathTimeline_ = nullptr;
    stage::Timeline* girlMainTimeline_ = nullptr;
    stage::Timeline* cupcakeTimeline_ = nullptr;
    stage::Timeline* juiceTimeline_ = nullptr;
    // Looped effects this scene started, stopped when it leaves the stage.
    std::vector<unsigned> loopedEffects_;
};

}  // namespace cake
