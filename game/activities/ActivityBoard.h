// The activity board: one board per activity, open in any order; locked while the boards come in.
#pragma once

#include <array>

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlayScenceSelection : public ActivityScene {
public:
    static constexpr int kBoards = 4;

    GamePlayScenceSelection();
    static std::shared_ptr<stage::Scene> createScene();

    // Board n (1 … 4), for tests and tools.
    stage::Node* boardButton(int n) const { return boardButtons_.at(n - 1); }

protected:
    void setupContent() override;
    void introStep() override;
    bool hasSecondIntroStep() const override { return true; }
    void secondIntroStep() override;
    void onHome() override;
    bool touchBeganContent(stage::Vec2 p) override;

private:
    std::array<stage::Node*, kBoards> boardButtons_{};
};

}  // namespace cake
