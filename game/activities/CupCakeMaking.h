// Cupcake and juice making: seven ingredients and the oven, then the juice.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneCupCakeMaking : public ActivityScene {
public:
    GamePlaySceneCupCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
    void onNext() override;
};

}  // namespace cake
