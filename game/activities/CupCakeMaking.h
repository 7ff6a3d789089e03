// Cupcake and juice making: seven ingredients into the bowl and the oven, then three juice items into the
// jug and the juice machine. The reactions are the tables of CupCakeMakingSteps.h, played by a ReactionPlayer
// on two ItemChains.
#pragma once

#include "game/activities/ActivityScene.h"
#include "game/activities/ItemChain.h"
#include "game/activities/ReactionPlayer.h"

namespace cake {

class GamePlaySceneCupCakeMaking : public ActivityScene {
public:
    GamePlaySceneCupCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

    // Read access for tests and tools.
    stage::Node* item(int i) const { return batter_.item(i); }
    bool itemActive(int i) const { return batter_.active(i); }
    bool itemDragging(int i) const { return batter_.dragging(i); }
    stage::Vec2 itemHome(int i) const { return batter_.home(i); }
    int currentItem() const { return batter_.current(); }
    int ovenState() const { return player_.ovenState(); }
    stage::Node* bowlDummy() const { return batter_.target(); }
    stage::Node* juiceItem(int j) const { return juice_.item(j); }
    bool juiceActive(int j) const { return juice_.active(j); }
    bool juiceDragging(int j) const { return juice_.dragging(j); }
    stage::Vec2 juiceHome(int j) const { return juice_.home(j); }
    int currentJuiceItem() const { return juice_.current(); }
    stage::Node* jugDummy() const { return juice_.target(); }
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
    ItemChain batter_;  // seven batter items, then the oven
    ItemChain juice_;   // three juice items, then the juice machine
    ReactionPlayer player_;
    stage::Node* cupcakeArea_ = nullptr;
    stage::Node* juiceArea_ = nullptr;
    stage::Timeline* cupcakeTimeline_ = nullptr;
    stage::Timeline* juiceTimeline_ = nullptr;
};

}  // namespace cake
