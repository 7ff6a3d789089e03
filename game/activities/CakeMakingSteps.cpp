#include "game/activities/CakeMakingSteps.h"

#include <utility>

namespace cake {

namespace {

using Op = ReactionOp;

constexpr const char* kDrag = "sounds/drag.mp3";
constexpr const char* kDoor = "sounds/Microwavedoorclose.mp3";

// An ingredient tipped in whole: it vanishes with a thud, burst and praise follow after a second.
Reaction tipIn(std::vector<ReactionAction> now) {
    return {std::move(now), {{1, {{Op::Burst}, {Op::Praise}}}, {2, {{Op::Advance}}}}};
}

}  // namespace

const std::array<Reaction, kCakeIngredients>& cakeIngredientReactions() {
    static const std::array<Reaction, kCakeIngredients> table = {
        pourReaction("sounds/suger-pouring.mp3"),
        eggReaction(),
        pourReaction("sounds/pouring-liquid.mp3"),
        pourReaction("sounds/oil-drop.mp3"),
        // Butter vanishes once its drop has started.
        tipIn({{Op::DropAnim}, {Op::HideItem}, {Op::Sound, kDrag}}),
        pourReaction("sounds/suger-pouring.mp3"),
        // The fruit vanishes before its drop starts.
        tipIn({{Op::HideItem}, {Op::DropAnim}, {Op::Sound, kDrag}}),
        pourReaction("sounds/pouring-liquid.mp3", 0, {{2, {{Op::Anim, "MixtureComing"}}}, {1, {{Op::Advance}}}}),
        // The mixer; then the bowl goes and the hint moves on to the oven.
        pourReaction("sounds/mixer-sound.mp3", 0, {{2, {{Op::Anim, "RemoveAllitem"}}}, {2.5, {{Op::Advance}}}}),
    };
    return table;
}

const Reaction& ovenDoorReaction() {
    static const Reaction r{
        {{Op::Anim, "DoorOpen"}, {Op::Sound, kDoor}},
        {{2, {{Op::Burst}}},
         {2,
          {{Op::Praise}, {Op::OvenOpened}, {Op::LoopAnim, "OvenButtonAni"}, {Op::Activate, nullptr, 0, kCakeOven}}}}};
    return r;
}

const Reaction& ovenBakeReaction() {
    static const Reaction r{{{Op::Anim, "OvenRun"}, {Op::Sound, "sounds/MicrowaveSounds.mp3"}},
                            {{3, {{Op::StopSounds}}},
                             {0.3333, {{Op::Sound, kDoor}}},
                             {1, {{Op::Burst}, {Op::Praise}}},
                             {2, {{Op::WobbleNext}}}}};
    return r;
}

}  // namespace cake
