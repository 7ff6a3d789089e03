// The scripted reactions of the cupcake and juice scene as data: what each batter item does when it lands
// in the bowl, what each juice item does when it lands in the jug, and what the oven and the juice machine
// do when they are tapped. The shared ReactionPlayer plays them; no per-item code.
#pragma once

#include <array>

#include "game/activities/ReactionPlayer.h"

namespace cake::cupcake {

inline constexpr int kBatterItems = 7;  // items 0-6 go into the bowl
inline constexpr int kOven = 7;         // item 7 is the oven
inline constexpr int kItems = 8;
inline constexpr int kJuiceDrops = 3;  // juice items 0-2 go into the jug
inline constexpr int kMachine = 3;     // juice item 3 is the juice machine
inline constexpr int kJuiceItems = 4;

// The two halves of the screen, each with its own timeline and its own chain of items: the reaction
// player's chains 0 and 1.
enum Area : int { Batter = 0, Juice = 1 };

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
