// Cake making: nine ingredients of the chosen flavour into the bowl, one at a time, then the oven is opened
// and run. The ingredient and oven reactions are the tables of CakeMakingSteps, played by a ReactionPlayer on
// one ItemChain.
#pragma once

#include <string>

#include "game/activities/ActivityScene.h"
#include "game/activities/ItemChain.h"
#include "game/activities/ReactionPlayer.h"

namespace cake {

class GamePlaySceneCakeMaking : public ActivityScene {
public:
    GamePlaySceneCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

    // The flavour file for a "CakeSelection" value (1-5), or null outside that range.
    static const char* flavourFile(int selection);

    // Read access for tests and tools.
    stage::Node* item(int i) const { return items_.item(i); }
    stage::Node* bowlDummy() const { return items_.target(); }
    stage::Node* flavourNode() const { return flavourNode_; }
    stage::Timeline* flavourTimeline() const { return flavourTimeline_; }
    bool itemActive(int i) const { return items_.active(i); }
    bool itemDragging(int i) const { return items_.dragging(i); }
    stage::Vec2 itemHome(int i) const { return items_.home(i); }
    int currentItem() const { return items_.current(); }
    int ovenState() const { return player_.ovenState(); }

protected:
    void setupContent() override;
    void introStep() override;
    void onHome() override;
    void onNext() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchMovedContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    ItemChain items_;  // the nine ingredients, then the oven
    ReactionPlayer player_;
    stage::Node* flavourNode_ = nullptr;
    stage::Timeline* flavourTimeline_ = nullptr;
};

}  // namespace cake
