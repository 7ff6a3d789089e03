// Runs the actions and per-frame updates of the nodes on stage, once a frame, in the order they were added.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace stage {

class Action;
class Node;

class Scheduler {
public:
    Action* addAction(std::shared_ptr<Action> action, Node* target);
    // The target, when known, is searched first; an action not found there is looked for everywhere.
    void removeAction(Action* action, const Node* target = nullptr);
    void removeAllActions(Node* target);
    size_t actionCount(const Node* target) const;
    std::vector<Action*> actionsOf(const Node* target) const;

    void addUpdate(Node* target);
    void removeUpdate(Node* target);

    // A node is being destroyed: drop everything that refers to it.
    void forgetTarget(Node* target);

    // One frame of dt seconds. Actions of nodes that are not on stage wait. An action added during this
    // call (or since the last one) takes its first step now with no time, so its instant steps run at once
    // and its waits count from this frame on.
    void tick(double dt);

    void clear();

private:
    struct Entry {
        std::shared_ptr<Action> action;
        Node* target;
        bool fresh = true;
        bool dead = false;
    };
    // Marks an entry dead; the caller has already taken it out of its node's list.
    void kill(Entry& e, bool cancel);
    void unlink(Entry& e);
    void compact(bool force);

    // Entries stay where they are until a compaction, so a node leaving costs only its own actions and a
    // whole scene's teardown stays linear. Dead entries are swept at the end of a tick, or once they are
    // the majority.
    std::vector<std::unique_ptr<Entry>> actions_;
    std::unordered_map<const Node*, std::vector<Entry*>> byTarget_;  // live entries of each node, in order
    size_t dead_ = 0;

    std::vector<Node*> updates_;  // null where a node was taken out
    std::unordered_map<const Node*, size_t> updateIndex_;
    size_t updateHoles_ = 0;
    int ticking_ = 0;
};

}  // namespace stage
