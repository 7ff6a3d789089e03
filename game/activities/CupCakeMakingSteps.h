// The scripted reactions of the cupcake and juice scene as data: what each batter item does when it lands
// in the bowl, what each juice item does when it lands in the jug, and what the oven and the juice machine
// do when they are tapped. The scene plays these tables; it holds no per-item code.
#pragma once

#include <array>
#include <vector>

namespace cake::cupcake {

inline constexpr int kBatterItems = 7;  // items 0-6 go into the bowl
inline constexpr int kOven = 7;         // item 7 is the oven
inline constexpr int kItems = 8;
inline constexpr int kJuiceDrops = 3;   // juice items 0-2 go into the jug
inline constexpr int kMachine = 3;      // juice item 3 is the juice machine
inline constexpr int kJuiceItems = 4;

// The two halves of the screen, each with its own timeline and its own chain of items.
enum class Area { Batter, Juice };

// One thing a reaction does.
enum class Op {
    Sound,          // name, once
    LoopSound,      // name, looped until a StopSounds
    StopSounds,     // every playing effect stops
    Praise,         // a random praise jingle
    Burst,          // the celebration particles
    Anim,           // the area's timeline plays name, once
    LoopAnim,       // the area's timeline plays name, looped
    Hint,           // the area's item `index` is hinted (its looped hint animation)
    Activate,       // the area's item `index` answers a touch
    Advance,        // the area's chain hints the item after the one last picked up and makes it answer
    OvenOpened,     // the oven's state moves on (door open)
    TakeJuiceHomes, // the juice items' present positions become where they return when released
    Unlock,         // touches are accepted again
    WobbleNext,     // the next button wobbles until the scene ends
};

struct Action {
    Op op;
    Area area = Area::Batter;
    const char* name = nullptr;  // Sound, LoopSound, Anim, LoopAnim
    int index = 0;               // Hint, Activate
};

// The wait before a step, counted from the end of the step before, then what the step does.
struct Step {
    double wait;
    std::vector<Action> actions;
};

struct Reaction {
    std::vector<Action> now;  // at once, in this order
    std::vector<Step> steps;  // then one timed sequence on the layer
};

// Batter item k (0-6) touching the bowl; the drop animation included.
const std::array<Reaction, kBatterItems>& batterReactions();
// Juice item j (0-2) touching the jug; the drop animation included.
const std::array<Reaction, kJuiceDrops>& juiceReactions();
// The oven: the first tap opens the door, the second bakes and brings in the juice items.
const Reaction& ovenDoorReaction();
const Reaction& ovenBakeReaction();
// The juice machine, tapped once.
const Reaction& machineReaction();

}  // namespace cake::cupcake
