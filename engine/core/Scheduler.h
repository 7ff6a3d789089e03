// Runs the actions and per-frame updates of the nodes on stage, once a frame, in the order they were added.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace stage {

class Action;
class Node;

class Scheduler {
public:
    Action* addAction(std::shared_ptr<Action> action, Node* target);
    void removeAction(Action* action);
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
    void compact();

    std::vector<Entry> actions_;
    std::vector<Node*> updates_;
    int ticking_ = 0;
};

}  // namespace stage
