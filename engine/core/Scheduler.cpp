#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace stage {

Action* Scheduler::addAction(std::shared_ptr<Action> action, Node* target) {
    Action* raw = action.get();
    raw->onAttach(target);
    actions_.push_back({std::move(action), target});
    return raw;
}

void Scheduler::removeAction(Action* action) {
    for (auto& e : actions_) {
        if (e.action.get() == action && !e.dead) {
            e.dead = true;
            e.action->cancel();
        }
    }
    compact();
}

void Scheduler::removeAllActions(Node* target) {
    for (auto& e : actions_) {
        if (e.target == target && !e.dead) {
            e.dead = true;
            e.action->cancel();
        }
    }
    compact();
}

size_t Scheduler::actionCount(const Node* target) const {
    return static_cast<size_t>(
        std::count_if(actions_.begin(), actions_.end(), [&](const Entry& e) { return e.target == target && !e.dead; }));
}

std::vector<Action*> Scheduler::actionsOf(const Node* target) const {
    std::vector<Action*> out;
    for (const auto& e : actions_)
        if (e.target == target && !e.dead) out.push_back(e.action.get());
    return out;
}

void Scheduler::addUpdate(Node* target) {
    if (std::find(updates_.begin(), updates_.end(), target) == updates_.end()) updates_.push_back(target);
}

void Scheduler::removeUpdate(Node* target) {
    auto it = std::find(updates_.begin(), updates_.end(), target);
    if (it != updates_.end()) *it = nullptr;
    compact();
}

void Scheduler::forgetTarget(Node* target) {
    removeAllActions(target);
    removeUpdate(target);
}

void Scheduler::compact() {
    if (ticking_) return;  // entries may be in use up the stack; the tick compacts at its end
    std::erase_if(actions_, [](const Entry& e) { return e.dead; });
    std::erase(updates_, nullptr);
}

void Scheduler::tick(double dt) {
    ++ticking_;
    // Index loop: callbacks may append actions, which then run in this same tick with no time.
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].dead || !actions_[i].target->isRunning()) continue;
        // Hold the node and the action alive: a callback may remove the node from the tree.
        auto node = actions_[i].target->weak_from_this().lock();
        std::shared_ptr<Action> action = actions_[i].action;
        double step = actions_[i].fresh ? 0.0 : dt;
        if (actions_[i].fresh) {
            actions_[i].fresh = false;
            action->start(actions_[i].target);
        }
        action->step(step);
        if (action->isDone() && !actions_[i].dead) actions_[i].dead = true;
    }
    for (size_t i = 0; i < updates_.size(); ++i) {
        Node* n = updates_[i];
        if (n && n->isRunning()) n->update(static_cast<float>(dt));
    }
    --ticking_;
    compact();
}

void Scheduler::clear() {
    actions_.clear();
    updates_.clear();
}

}  // namespace stage
