// Actions: timed changes of a node. Every action is an interval of known duration (0 for instant ones)
// driven by update(t) with t in [0, 1]; a sequence places its steps on one time line, so a long chain of
// waits never drifts. RepeatForever is the one open-ended action.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"

namespace stage {

class Node;

// Time within which a wait counts as reached: far below a frame, above float noise.
inline constexpr double kTimeEpsilon = 1e-4;

class Action {
public:
    explicit Action(double duration) : duration_(duration < 0 ? 0 : duration) {}
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    double duration() const { return duration_; }
    Node* target() const { return target_; }
    bool isDone() const { return done_; }

    // The action was handed to a node (it may start later, when the node is on stage).
    virtual void onAttach(Node* target) { (void)target; }
    // (Re)starts on a target: elapsed time back to 0.
    virtual void start(Node* target);
    // Applies progress t in [0, 1].
    virtual void update(double t) { (void)t; }
    // Advances by dt seconds; returns the time left over once the action is done (0 while running).
    virtual double step(double dt);
    // Stopped from outside (maybe from one of its own callbacks): no further step may run.
    virtual void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

protected:
    double elapsed_ = 0;
    bool cancelled_ = false;
    Node* target_ = nullptr;
    bool done_ = false;

private:
    double duration_;
};

using ActionPtr = std::shared_ptr<Action>;

// ---- factories: the actions the game uses ----
ActionPtr wait(double seconds);
ActionPtr call(std::function<void()> fn);
ActionPtr moveTo(double seconds, Vec2 to);
ActionPtr moveBy(double seconds, Vec2 delta);
ActionPtr scaleTo(double seconds, float s);
ActionPtr scaleTo(double seconds, float sx, float sy);
ActionPtr fadeIn(double seconds);
ActionPtr fadeOut(double seconds);
ActionPtr fadeTo(double seconds, uint8_t opacity);
ActionPtr progressTo(double seconds, float percentage);  // on a ProgressTimer
ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr repeatForever(ActionPtr inner);

// Easing applied to the progress of an interval action (a sequence included).
enum class Ease {
    Linear,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    SineInOut,
    ExponentialInOut,
    BackOut,
    BounceOut,
    BounceInOut
};
double applyEase(Ease e, double t);
ActionPtr eased(Ease e, ActionPtr inner);

}  // namespace stage
