#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace stage {

namespace {
// Below this many dead entries a sweep outside the tick is not worth its walk.
constexpr size_t kSweepFloor = 64;
}  // namespace

Action* Scheduler::addAction(std::shared_ptr<Action> action, Node* target) {
    Action* raw = action.get();
    raw->onAttach(target);
    actions_.push_back(std::make_unique<Entry>(Entry{std::move(action), target}));
    byTarget_[target].push_back(actions_.back().get());
    return raw;
}

void Scheduler::kill(Entry& e, bool cancel) {
    e.dead = true;
    ++dead_;
    if (cancel) e.action->cancel();
}

void Scheduler::unlink(Entry& e) {
    auto it = byTarget_.find(e.target);
    if (it == byTarget_.end()) return;
    std::erase(it->second, &e);
    if (it->second.empty()) byTarget_.erase(it);
}

void Scheduler::removeAction(Action* action, const Node* target) {
    std::vector<Entry*> hits;
    if (target) {
        if (auto it = byTarget_.find(target); it != byTarget_.end())
            for (Entry* e : it->second)
                if (e->action.get() == action) hits.push_back(e);
    }
    if (hits.empty()) {  // an action handed to another node: still stopped, as the caller asked
        for (auto& e : actions_)
            if (!e->dead && e->action.get() == action) hits.push_back(e.get());
    }
    for (Entry* e : hits) {
        unlink(*e);
        kill(*e, true);
    }
    compact(false);
}

void Scheduler::removeAllActions(Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    // Taken out first: a cancel may reach back into the scheduler.
    std::vector<Entry*> entries = std::move(it->second);
    byTarget_.erase(it);
    for (Entry* e : entries) kill(*e, true);
    compact(false);
}

size_t Scheduler::actionCount(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : it->second.size();
}

std::vector<Action*> Scheduler::actionsOf(const Node* target) const {
    std::vector<Action*> out;
    if (auto it = byTarget_.find(target); it != byTarget_.end())
        for (const Entry* e : it->second) out.push_back(e->action.get());
    return out;
}

void Scheduler::addUpdate(Node* target) {
    if (updateIndex_.count(target)) return;
    updateIndex_.emplace(target, updates_.size());
    updates_.push_back(target);
}

void Scheduler::removeUpdate(Node* target) {
    auto it = updateIndex_.find(target);
    if (it == updateIndex_.end()) return;
    updates_[it->second] = nullptr;
    updateIndex_.erase(it);
    ++updateHoles_;
    compact(false);
}

void Scheduler::forgetTarget(Node* target) {
    removeAllActions(target);
    removeUpdate(target);
}

void Scheduler::compact(bool force) {
    if (ticking_) return;  // entries may be in use up the stack; the tick sweeps at its end
    if (dead_ > 0 && (force || (dead_ >= kSweepFloor && dead_ * 2 > actions_.size()))) {
        std::erase_if(actions_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
        dead_ = 0;
    }
    if (updateHoles_ > 0 && (force || (updateHoles_ >= kSweepFloor && updateHoles_ * 2 > updates_.size()))) {
        std::erase(updates_, nullptr);
        for (size_t i = 0; i < updates_.size(); ++i) updateIndex_[updates_[i]] = i;
        updateHoles_ = 0;
    }
}

void Scheduler::tick(double dt) {
    ++ticking_;
    // Index loop: callbacks may append actions, which then run in this same tick with no time.
    for (size_t i = 0; i < actions_.size(); ++i) {
        Entry* e = actions_[i].get();
        if (e->dead || !e->target->isRunning()) continue;
        // Hold the node and the action alive: a callback may remove the node from the tree.
        auto node = e->target->weak_from_this().lock();
        std::shared_ptr<Action> action = e->action;
        double step = e->fresh ? 0.0 : dt;
        if (e->fresh) {
            e->fresh = false;
            action->start(e->target);
        }
        action->step(step);
        if (action->isDone() && !e->dead) {
            unlink(*e);
            kill(*e, false);
        }
    }
    for (size_t i = 0; i < updates_.size(); ++i) {
        Node* n = updates_[i];
        if (n && n->isRunning()) n->update(static_cast<float>(dt));
    }
    --ticking_;
    // The tick walked every entry anyway: sweeping now costs no more than it did.
    compact(true);
}

void Scheduler::clear() {
    actions_.clear();
    byTarget_.clear();
    dead_ = 0;
    updates_.clear();
    updateIndex_.clear();
    updateHoles_ = 0;
}

}  // namespace stage
