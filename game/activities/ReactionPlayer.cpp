/*
 * Turns reaction data into timed calls on the scene and its item chains. play performs the
 * immediate actions before it returns and queues the steps with the scene; perform maps one action
 * to one call, picking the chain by the action's number. setup must come before play or tapOven,
 * as both work on the scene and chains it stores.
 */
#include "game/activities/ReactionPlayer.h"

#include <utility>

#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/ActivityScene.h"
#include "game/activities/ItemChain.h"

namespace cake {

namespace {
using Op = ReactionOp;
constexpr const char* kDrag = "sounds/drag.mp3";
}  // namespace

// With each wait counted from the step before, the next item wakes 6.5 s after the drop: 0.5 + 3 +
// 1 + 2.
Reaction pourReaction(const char* sound, int chain) {
    return pourReaction(sound, chain, {{2, {{Op::Advance, nullptr, chain}}}});
}

// beforeNext has to bring its own Advance, as the shared steps have none; without it the next item
// stays inactive.
Reaction pourReaction(const char* sound, int chain, std::vector<ReactionStep> beforeNext) {
    Reaction r{{{Op::DropAnim, nullptr, chain}},
               {{0.5, {{Op::LoopSound, sound}}}, {3, {{Op::StopSounds}, {Op::Praise}}}, {1, {{Op::Burst}}}}};
    for (auto& s : beforeNext) r.steps.push_back(std::move(s));
    return r;
}

Reaction eggReaction(int chain) {
    return {{{Op::DropAnim, nullptr, chain}},
            {{0.3333, {{Op::Sound, "sounds/egg-crack.mp3"}}},
             {1, {{Op::Sound, kDrag}}},
             {1, {{Op::Burst}, {Op::Praise}}},
             {2, {{Op::Advance, nullptr, chain}}}}};
}

void ReactionPlayer::setup(ActivityScene* scene, std::vector<ItemChain*> chains) {
    scene_ = scene;
    chains_ = std::move(chains);
    ovenState_ = 0;
}

void ReactionPlayer::play(const Reaction& reaction, std::vector<TimedStep> then) {
    for (const ReactionAction& a : reaction.now) perform(a);
    if (reaction.steps.empty() && then.empty()) return;
    std::vector<TimedStep> steps;
    steps.reserve(reaction.steps.size() + then.size());
    // The lambda refers to the step inside reaction and does not copy it, so reaction must outlive
    // its last wait. The step tables are static locals and do; a temporary would be gone before
    // its steps run.
    for (const ReactionStep& s : reaction.steps)
        steps.push_back({s.wait, [this, &s] {
                             for (const ReactionAction& a : s.actions) perform(a);
                         }});
    for (auto& s : then) steps.push_back(std::move(s));
    scene_->runSteps(std::move(steps));
}

// State 0 opens the door, 1 bakes, anything higher does nothing. The door reaction raises the
// state in the same step that activates the oven again, so the second tap finds 1.
void ReactionPlayer::tapOven(const Reaction& door, const Reaction& bake) {
    if (ovenState_ == 0) play(door);
    else if (ovenState_ == 1) play(bake);
}

void ReactionPlayer::perform(const ReactionAction& a) {
    switch (a.op) {
        // Drop and hide take no index: they use the chain's current item, which stays the dropped
        // one while the next item still waits for Advance.
        case ReactionOp::DropAnim: chain(a.chain).playDrop(); break;
        case ReactionOp::HideItem: chain(a.chain).hideCurrent(); break;
        case ReactionOp::Sound: scene_->playEffect(a.name, false); break;
        case ReactionOp::LoopSound: scene_->playLoopedEffect(a.name); break;
        case ReactionOp::StopSounds: scene_->stopSounds(); break;
        case ReactionOp::Praise: scene_->praise(); break;
        case ReactionOp::Burst: scene_->burst(); break;
        case ReactionOp::Anim: chain(a.chain).timeline()->play(a.name, false); break;
        case ReactionOp::GirlAnim: scene_->girlMainTimeline()->play(a.name, false); break;
        case ReactionOp::LoopAnim: chain(a.chain).timeline()->play(a.name, true); break;
        case ReactionOp::Hint: chain(a.chain).hint(a.index); break;
        case ReactionOp::Activate: chain(a.chain).activate(a.index); break;
        case ReactionOp::Advance: chain(a.chain).advance(); break;
        case ReactionOp::OvenOpened: ++ovenState_; break;
        case ReactionOp::TakeHomes: chain(a.chain).takeHomes(); break;
        case ReactionOp::Unlock: scene_->setTouchLocked(false); break;
        case ReactionOp::WobbleNext: scene_->shakeNodeEase(scene_->nextButton(), 15, 0, 1); break;
    }
}

}  // namespace cake
