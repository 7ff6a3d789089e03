// The game's eight scenes, by the name the benchmarks report them under.
#pragma once

#include <memory>

#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "game/activities/ActivityBoard.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CakeSelection.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Splash.h"

struct GameScene {
    const char* name;
    std::shared_ptr<stage::Scene> (*make)();
};

inline constexpr GameScene kGameScenes[] = {
    {"Loading", &cake::Splash::createScene},
    {"MainMenu", &cake::MainMenu::createScene},
    {"FlavourSelection", &cake::GamePlaySceneCakeSelection::createScene},
    {"Board", &cake::GamePlayScenceSelection::createScene},
    {"Shopping", &cake::GamePlaySceneShopping::createScene},
    {"CakeMaking", &cake::GamePlaySceneCakeMaking::createScene},
    {"CupcakeAndJuice", &cake::GamePlaySceneCupCakeMaking::createScene},
    {"Decoration", &cake::GamePlaySceneCakeDecoration::createScene},
};

// Every emitter below and including `n` starts over, so that the frame is full of particles in flight.
inline void burstEmitters(stage::Node& n) {
    if (auto* ps = dynamic_cast<stage::ParticleSystem*>(&n)) ps->resetSystem();
    for (const auto& c : n.children()) burstEmitters(*c);
}
