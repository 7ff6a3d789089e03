// Cake making: nine ingredients into the bowl, then the oven.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneCakeMaking : public ActivityScene {
public:
    GamePlaySceneCakeMaking();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
    void onNext() override;
};

}  // namespace cake
