/*
 * Turns elapsed time into changes of a node. Action::step adds up seconds and calls update with a
 * share of the duration; the concrete actions read the node's state in start and compute each
 * value from it, so start must come before the first step or update. Sequence and Eased drive
 * their inner actions through start and update alone, while RepeatForever uses start and step to
 * carry leftover time into the next round. A cancel is passed down to inner actions, and
 * cancelled_ is checked wherever a callback may have set it.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"

namespace stage {

// Leaves cancelled_ alone, so a cancelled action stays stopped even if it is started again.
void Action::start(Node* target) {
    target_ = target;
    elapsed_ = 0;
    done_ = false;
}

double Action::step(double dt) {
    if (done_ || cancelled_) return 0;
    elapsed_ += dt;
    double d = duration();
    // An instant action has d = 0 and so finishes on its first step.
    if (elapsed_ >= d - kTimeEpsilon) {
        update(1.0);
        done_ = true;
        // With d = 0.5 and elapsed_ = 0.52 the caller gets 0.02 back. The max covers an end
        // reached slightly early, within kTimeEpsilon, where the difference is negative.
        return std::max(0.0, elapsed_ - d);
    }
    update(d > 0 ? elapsed_ / d : 1.0);
    return 0;
}

namespace {

class Wait final : public Action {
public:
    using Action::Action;
};

class Call final : public Action {
public:
    explicit Call(std::function<void()> fn) : Action(0), fn_(std::move(fn)) {}
    void update(double t) override {
        // Progress below 1 does nothing, so the function runs at the end of the action; an empty
        // function is skipped, as calling it would throw.
        if (t >= 1.0 && fn_) fn_();
    }

private:
    std::function<void()> fn_;
};

class MoveTo final : public Action {
public:
    MoveTo(double d, Vec2 to, bool relative) : Action(d), to_(to), relative_(relative) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->position();
        // For a relative move to_ is already the offset. As from_ is read at each start, a
        // repeated relative move continues from where the node stands.
        delta_ = relative_ ? to_ : to_ - from_;
    }
    void update(double t) override {
        float f = static_cast<float>(t);
        target_->setPosition(from_ + delta_ * f);
    }

private:
    Vec2 to_, from_, delta_;
    bool relative_;
};

class ScaleTo final : public Action {
public:
    ScaleTo(double d, float sx, float sy) : Action(d), endX_(sx), endY_(sy) {}
    void start(Node* target) override {
        Action::start(target);
        startX_ = target->scaleX();
        startY_ = target->scaleY();
    }
    void update(double t) override {
        float f = static_cast<float>(t);
        target_->setScale(startX_ + (endX_ - startX_) * f, startY_ + (endY_ - startY_) * f);
    }

private:
    float endX_, endY_, startX_ = 1, startY_ = 1;
};

class FadeTo final : public Action {
public:
    FadeTo(double d, uint8_t to) : Action(d), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->opacity();
    }
    void update(double t) override {
        double o = from_ + (static_cast<double>(to_) - from_) * t;
        // Easing can push t past 1: BackOut peaks near 1.1, which takes a fade from 0 to 255 to
        // about 280. Without the clamp the cast to uint8_t would wrap round.
        target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(o), 0L, 255L)));
    }

private:
    uint8_t to_, from_ = 255;
};

class ProgressTo final : public Action {
public:
    ProgressTo(double d, float to) : Action(d), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        // On a node of another type timer_ is null: the action still takes its full time but
        // changes nothing.
        timer_ = dynamic_cast<ProgressTimer*>(target);
        from_ = timer_ ? timer_->percentage() : 0;
    }
    void update(double t) override {
        if (timer_) timer_->setPercentage(from_ + (to_ - from_) * static_cast<float>(t));
    }

private:
    float to_, from_ = 0;
    ProgressTimer* timer_ = nullptr;
};

double totalDuration(const std::vector<ActionPtr>& steps) {
    double d = 0;
    for (const auto& s : steps) d += s->duration();
    return d;
}

// Steps laid on one time line: step i covers [begin_i, begin_i + d_i]. A step is finished (update(1)) as
// soon as the time line passes its end, so instant steps fire exactly once, in order.
class Sequence final : public Action {
public:
    // The base class is initialised before steps_, so the total is taken while steps still holds
    // the actions.
    explicit Sequence(std::vector<ActionPtr> steps) : Action(totalDuration(steps)), steps_(std::move(steps)) {}

    void start(Node* target) override {
        Action::start(target);
        current_ = 0;
        // Steps are not started here but when the time line reaches them, so each one reads the
        // node as the previous step left it.
        startedCurrent_ = false;
    }

    void update(double t) override {
        double now = t * duration();
        // The extra second keeps rounding in the summed durations from leaving a last step
        // unfinished.
        if (t >= 1.0) now = duration() + 1.0;  // the end: finish every remaining step
        double begin = 0;
        for (size_t i = 0; i < current_; ++i) begin += steps_[i]->duration();
        // A callback may stop this sequence (or every action of its node): hold ourselves alive and
        // stop as soon as that happens.
        while (current_ < steps_.size() && !cancelled_) {
            Action& s = *steps_[current_];
            if (!startedCurrent_) {
                s.start(target_);
                startedCurrent_ = true;
            }
            double end = begin + s.duration();
            // One update can finish several steps. For wait 1, call, wait 2 (3 seconds in all), t
            // = 0.5 gives now = 1.5: the first wait ends, the call fires at 1, and the second wait
            // gets (1.5 - 1) / 2 = 0.25.
            if (now >= end - kTimeEpsilon) {
                s.update(1.0);
                if (cancelled_) return;
                begin = end;
                ++current_;
                startedCurrent_ = false;
                continue;
            }
            double local = s.duration() > 0 ? (now - begin) / s.duration() : 1.0;
            // An easing such as BounceOut can move progress backwards, putting now before begin.
            // The step is then held at its start; finished steps are not reopened.
            s.update(std::max(0.0, local));
            return;
        }
    }

    void cancel() override {
        Action::cancel();
        // A nested sequence checks its own flag, so it must be told too, or its remaining steps
        // would run on after a callback stopped the outer one.
        for (auto& s : steps_) s->cancel();
    }

private:
    std::vector<ActionPtr> steps_;
    size_t current_ = 0;
    bool startedCurrent_ = false;
};

class RepeatForever final : public Action {
public:
    explicit RepeatForever(ActionPtr inner) : Action(0), inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }
    double step(double dt) override {
        // Never done. A zero-length inner action runs once a frame rather than spinning.
        double left = inner_->step(dt);
        int guard = 0;
        // Leftover time goes into the next round: a 0.5 second inner action given 1.2 runs twice
        // and is 0.2 into its third round. At most 64 restarts happen in a frame; time still left
        // after that is dropped.
        while (inner_->isDone() && !cancelled_ && guard++ < 64) {
            inner_->start(target_);
            // Started again but not stepped, so its next run comes with the next frame.
            if (inner_->duration() <= 0) break;
            left = inner_->step(left);
        }
        return 0;
    }
    void cancel() override {
        Action::cancel();
        inner_->cancel();
    }

private:
    ActionPtr inner_;
};

class Eased final : public Action {
public:
    Eased(Ease e, ActionPtr inner) : Action(inner->duration()), ease_(e), inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }
    // The end bypasses the curve, so rounding in a formula cannot leave the inner action just
    // short of 1.
    void update(double t) override { inner_->update(t >= 1.0 ? 1.0 : applyEase(ease_, t)); }
    void cancel() override {
        Action::cancel();
        inner_->cancel();
    }

private:
    Ease ease_;
    ActionPtr inner_;
};

// Four parabolas that meet at height 1, with low points of 0.75, 0.9375 and 0.984375 between the
// bounces. At t = 1 / 2.75 the first gives 7.5625 / 7.5625 = 1.
double bounceOut(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

}  // namespace

double applyEase(Ease e, double t) {
    using std::numbers::pi;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::QuadIn: return t * t;
        case Ease::QuadOut: return -t * (t - 2);
        case Ease::QuadInOut: return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::CubicIn: return t * t * t;
        case Ease::CubicOut: {
            double u = t - 1;
            return u * u * u + 1;
        }
        case Ease::CubicInOut: {
            if (t < 0.5) return 4 * t * t * t;
            double u = 2 * t - 2;
            return 0.5 * u * u * u + 1;
        }
        case Ease::SineInOut: return -0.5 * (std::cos(pi * t) - 1);
        case Ease::ExponentialInOut:
            // The formula alone misses both ends: at 0 it gives 0.5 * 2^-10, about 0.0005, instead
            // of 0.
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            return t < 0.5 ? 0.5 * std::pow(2, 20 * t - 10) : 1 - 0.5 * std::pow(2, -20 * t + 10);
        // Exceeds 1 on the way, peaking near 1.1 at t = 0.58, then settles back to 1.
        case Ease::BackOut: {
            const double s = 1.70158;
            double u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::BounceOut: return bounceOut(t);
        // The first half is bounceOut mirrored and halved: t = 0.25 gives (1 - bounceOut(0.5)) *
        // 0.5 = (1 - 0.765625) * 0.5, about 0.117.
        case Ease::BounceInOut: return t < 0.5 ? (1 - bounceOut(1 - 2 * t)) * 0.5 : bounceOut(2 * t - 1) * 0.5 + 0.5;
    }
    return t;
}

ActionPtr wait(double seconds) { return std::make_shared<Wait>(seconds); }
ActionPtr call(std::function<void()> fn) { return std::make_shared<Call>(std::move(fn)); }
ActionPtr moveTo(double seconds, Vec2 to) { return std::make_shared<MoveTo>(seconds, to, false); }
// Shares MoveTo with moveTo; the true flag makes delta an offset from the position at start.
ActionPtr moveBy(double seconds, Vec2 delta) { return std::make_shared<MoveTo>(seconds, delta, true); }
ActionPtr scaleTo(double seconds, float s) { return std::make_shared<ScaleTo>(seconds, s, s); }
ActionPtr scaleTo(double seconds, float sx, float sy) { return std::make_shared<ScaleTo>(seconds, sx, sy); }
ActionPtr fadeIn(double seconds) { return std::make_shared<FadeTo>(seconds, 255); }
ActionPtr fadeOut(double seconds) { return std::make_shared<FadeTo>(seconds, 0); }
ActionPtr fadeTo(double seconds, uint8_t opacity) { return std::make_shared<FadeTo>(seconds, opacity); }
ActionPtr progressTo(double seconds, float percentage) { return std::make_shared<ProgressTo>(seconds, percentage); }
ActionPtr sequence(std::vector<ActionPtr> steps) { return std::make_shared<Sequence>(std::move(steps)); }
ActionPtr repeatForever(ActionPtr inner) { return std::make_shared<RepeatForever>(std::move(inner)); }
ActionPtr eased(Ease e, ActionPtr inner) { return std::make_shared<Eased>(e, std::move(inner)); }

}  // namespace stage
