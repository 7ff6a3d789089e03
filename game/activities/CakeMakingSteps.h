// The scripted reactions of the cake-making scene as data: what each ingredient does when it lands in the
// bowl, and what the oven does when it is tapped. The shared ReactionPlayer plays them; no per-item code.
#pragma once

#include <array>

#include "game/activities/ReactionPlayer.h"

namespace cake {

inline constexpr int kCakeIngredients = 9;  // items 0-8 go into the bowl
inline constexpr int kCakeOven = 9;         // item 9 is the oven
inline constexpr int kCakeItems = 10;

// Reaction of ingredient k (0-8) once it touches the bowl; the same for every flavour.
const std::array<Reaction, kCakeIngredients>& cakeIngredientReactions();
// The oven: the first tap opens the door, the second bakes.
const Reaction& ovenDoorReaction();
const Reaction& ovenBakeReaction();

}  // namespace cake
