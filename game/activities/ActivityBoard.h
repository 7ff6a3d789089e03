// The activity board: one board per activity.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlayScenceSelection : public ActivityScene {
public:
    GamePlayScenceSelection();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
};

}  // namespace cake
