// The flavour selection: five cakes, the chosen one is stored, then the activity board.
#pragma once

#include <array>

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneCakeSelection : public ActivityScene {
public:
    static constexpr int kFlavours = 5;

    GamePlaySceneCakeSelection();
    static std::shared_ptr<stage::Scene> createScene();

    // Read access for tests and tools.
    stage::Node* flavourButton(int i) const { return flavourButtons_.at(i); }
    stage::Node* flavourTick(int i) const { return flavourTicks_.at(i); }
    bool flavourEnabled(int i) const { return flavourEnabled_.at(i); }

protected:
    void setupContent() override;
    void enterExtras() override;
    void introStep() override;
    void onHome() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    void chooseFlavour(int i);

    std::array<stage::Node*, kFlavours> flavourButtons_{};
    std::array<stage::Node*, kFlavours> flavourTicks_{};
    std::array<bool, kFlavours> flavourEnabled_{};
};

}  // namespace cake
