// Cake decoration: decorations, a topping, the photo.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneCakeDecoration : public ActivityScene {
public:
    GamePlaySceneCakeDecoration();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
};

}  // namespace cake
