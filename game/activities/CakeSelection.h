// The flavour selection: five cakes, the chosen one is stored, then the activity board.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneCakeSelection : public ActivityScene {
public:
    GamePlaySceneCakeSelection();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
};

}  // namespace cake
