// Scripted reactions as data, and the player that runs them on an activity scene: what an item does when it
// lands on its target or is tapped is a table of actions, some at once and some in one timed sequence. The
// activities write only their tables; this player holds the code.
#pragma once

#include <vector>

#include "game/activities/ActivityScene.h"

namespace cake {

class ItemChain;

// One thing a reaction does. Chain-relative operations act on the chain the action names.
enum class ReactionOp {
    DropAnim,    // the chain's drop animation of the item last picked up, once
    HideItem,    // the item last picked up disappears (tipped in whole)
    Sound,       // name, once
    LoopSound,   // name, looped until a StopSounds (or the scene's exit)
    StopSounds,  // every playing effect stops
    Praise,      // a random praise jingle
    Burst,       // the celebration particles
    Anim,        // the chain's timeline plays name, once
    GirlAnim,    // the girl's main timeline plays name, once
    LoopAnim,    // the chain's timeline plays name, looped
    Hint,        // the chain's item `index` is hinted (its looped hint animation)
    Activate,    // the chain's item `index` answers a touch
    Advance,     // the chain hints the item after the one last picked up and makes it answer
    OvenOpened,  // the oven's state moves on (door open)
    TakeHomes,   // the chain's items' present positions become where they return when released
    Unlock,      // touches are accepted again
    WobbleNext,  // the next button wobbles until the scene ends
};

struct ReactionAction {
    ReactionOp op;
    const char* name = nullptr;  // Sound, LoopSound, Anim, LoopAnim
    int chain = 0;               // which of the player's chains
    int index = 0;               // Hint, Activate
};

// The wait before a step, counted from the end of the step before, then what the step does.
struct ReactionStep {
    double wait;
    std::vector<ReactionAction> actions;
};

struct Reaction {
    std::vector<ReactionAction> now;  // at once, in this order
    std::vector<ReactionStep> steps;  // then one timed sequence on the layer
};

// Reactions of the same shape in several kitchens.
// A poured ingredient: the chain's drop animation, its sound looped for 3 s from half a second after the
// drop, then the praise, the burst a second later and, two seconds on, the next item.
Reaction pourReaction(const char* sound, int chain = 0);
// The same, with other steps in place of that last one.
Reaction pourReaction(const char* sound, int chain, std::vector<ReactionStep> beforeNext);
// An egg: the drop animation, the crack, the shells going in, burst and praise, and the next item.
Reaction eggReaction(int chain = 0);

class ReactionPlayer {
public:
    // The scene the steps run on and the chains that actions name by index; both outlive the player's use.
    void setup(ActivityScene* scene, std::vector<ItemChain*> chains);

    // The reaction's immediate actions now, its steps as one timed sequence on the scene, followed in that
    // sequence by `then` (what a scene does next that is its own). The reaction must outlive the sequence
    // (the tables are static).
    void play(const Reaction& reaction, std::vector<TimedStep> then = {});

    // The oven answers two taps: the first opens the door (until an OvenOpened), the second bakes.
    void tapOven(const Reaction& door, const Reaction& bake);
    int ovenState() const { return ovenState_; }

private:
    void perform(const ReactionAction& action);
    ItemChain& chain(int i) const { return *chains_[i]; }

    ActivityScene* scene_ = nullptr;
    std::vector<ItemChain*> chains_;
    int ovenState_ = 0;
};

}  // namespace cake
