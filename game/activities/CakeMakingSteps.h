// The scripted reactions of the cake-making scene as data: what each ingredient does when it lands in the
// bowl, and what the oven does when it is tapped. The scene plays these tables; it holds no per-item code.
#pragma once

#include <array>
#include <vector>

namespace cake {

// One thing a reaction does. Item-relative operations act on the item last picked up.
enum class CakeOp {
    DropAnim,      // the flavour timeline plays "itemDrop" + item, once
    HideItem,      // the item disappears (tipped into the bowl)
    Sound,         // name, once
    LoopSound,     // name, looped until a StopSounds
    StopSounds,    // every playing effect stops
    Praise,        // a random praise jingle
    Burst,         // the celebration particles
    Anim,          // the flavour timeline plays name, once
    LoopAnim,      // the flavour timeline plays name, looped
    Advance,       // hint the next item and make it answer
    OvenOpened,    // the oven's state moves on (door open)
    ActivateOven,  // the oven answers the next tap
    WobbleNext,    // the next button wobbles until the scene ends
};

struct CakeAction {
    CakeOp op;
    const char* name = nullptr;  // Sound, LoopSound, Anim, LoopAnim
};

// The wait before a step, counted from the end of the step before, then what the step does.
struct CakeStep {
    double wait;
    std::vector<CakeAction> actions;
};

struct CakeReaction {
    std::vector<CakeAction> now;  // at once, in this order
    std::vector<CakeStep> steps;  // then one timed sequence on the layer
};

inline constexpr int kCakeIngredients = 9;  // items 0-8 go into the bowl
inline constexpr int kCakeOven = 9;         // item 9 is the oven
inline constexpr int kCakeItems = 10;

// Reaction of ingredient k (0-8) once it touches the bowl; the same for every flavour.
const std::array<CakeReaction, kCakeIngredients>& cakeIngredientReactions();
// The oven: the first tap opens the door, the second bakes.
const CakeReaction& ovenDoorReaction();
const CakeReaction& ovenBakeReaction();

}  // namespace cake
