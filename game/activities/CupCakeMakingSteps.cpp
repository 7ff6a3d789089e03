#include "game/activities/CupCakeMakingSteps.h"

namespace cake::cupcake {

namespace {

using Op = ReactionOp;
using Action = ReactionAction;

constexpr Area B = Area::Batter;
constexpr Area J = Area::Juice;

Action sound(const char* file) { return {Op::Sound, file}; }
Action loopSound(const char* file) { return {Op::LoopSound, file}; }
Action stopSounds() { return {Op::StopSounds}; }
Action praise() { return {Op::Praise}; }
Action burst() { return {Op::Burst}; }
Action anim(Area a, const char* name) { return {Op::Anim, name, a}; }
Action loopAnim(Area a, const char* name) { return {Op::LoopAnim, name, a}; }
Action hint(Area a, int index) { return {Op::Hint, nullptr, a, index}; }
Action activate(Area a, int index) { return {Op::Activate, nullptr, a, index}; }
Action advance(Area a) { return {Op::Advance, nullptr, a}; }

constexpr const char* kSugar = "sounds/suger-pouring.mp3";
constexpr const char* kPour = "sounds/pouring-liquid.mp3";
constexpr const char* kDoor = "sounds/Microwavedoorclose.mp3";

}  // namespace

// Item 1 is an egg; the others pour. Items 5 and 6 add a scene animation before the next hint.
const std::array<Reaction, kBatterItems>& batterReactions() {
    static const std::array<Reaction, kBatterItems> table = {{
        pourReaction(kSugar, B), eggReaction(B), pourReaction(kSugar, B), pourReaction("sounds/oil-drop.mp3", B),
        pourReaction(kPour, B), pourReaction(kPour, B, {{2, {anim(B, "MixtureCome")}}, {1, {advance(B)}}}),
        pourReaction("sounds/mixer-sound.mp3", B,
                     {{2, {anim(B, "RemoveAllitem")}}, {2.5, {advance(B)}}}),  // hints and wakes the oven
    }};
    return table;
}

// Juice item 0 is tipped in (one sound, then burst and praise together); items 1 and 2 pour, the first with
// a shorter wait before the next hint.
const std::array<Reaction, kJuiceDrops>& juiceReactions() {
    static const std::array<Reaction, kJuiceDrops> table = {{
        {{anim(J, "juiceitemDrop0")},
         {{1, {sound("sounds/drag.mp3")}}, {1.5, {burst(), praise()}}, {1, {advance(J)}}}},
        pourReaction(kPour, J, {{1, {advance(J)}}}),
        pourReaction(kSugar, J),  // hints and wakes the machine
    }};
    return table;
}

const Reaction& ovenDoorReaction() {
    static const Reaction r = {{anim(B, "DoorOpen"), sound(kDoor)},
                               {{2, {burst(), praise()}},
                                {2, {{Op::OvenOpened}, loopAnim(B, "OvenButtonAni"), activate(B, kOven)}}}};
    return r;
}

// The bake clears the oven away and hands over to the juice chain; the juice items' homes are where they
// stand once they have come in.
const Reaction& ovenBakeReaction() {
    static const Reaction r = {{anim(B, "OvenRun"), sound("sounds/MicrowaveSounds.mp3")},
                               {{3, {stopSounds()}},
                                {0.3333, {sound(kDoor)}},
                                {1, {burst(), praise()}},
                                {2, {anim(B, "RemoveOven")}},
                                {1.5, {anim(J, "itemComing")}},
                                {2, {{Op::TakeHomes, nullptr, J}, {Op::Unlock}, hint(J, 0), activate(J, 0)}}}};
    return r;
}

const Reaction& machineReaction() {
    static const Reaction r = {{anim(J, "MachineRun"), loopSound("sounds/grander.mp3")},
                               {{3, {stopSounds()}},
                                {1, {burst()}},
                                {2, {anim(J, "Removeitem")}},
                                {2, {anim(J, "JuiceDropinGlass")}},
                                {0.5, {loopSound(kPour)}},
                                {3, {stopSounds(), burst(), praise()}},
                                {1, {{Op::WobbleNext}}}}};
    return r;
}

}  // namespace cake::cupcake
