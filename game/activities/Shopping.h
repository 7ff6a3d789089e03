// Shopping: eighteen goods into the trolley, then the coin.
#pragma once

#include "game/activities/ActivityScene.h"

namespace cake {

class GamePlaySceneShopping : public ActivityScene {
public:
    GamePlaySceneShopping();
    static std::shared_ptr<stage::Scene> createScene();

protected:
    void onHome() override;
    void onNext() override;
};

}  // namespace cake
