// Runs frames: input, actions and posted results, scene transitions, drawing, and the settings write-back.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/core/View.h"

namespace stage {

class Node;
class Scene;

class Director {
public:
    Director();
    ~Director();

    View* openGLView() const { return view_.get(); }
    void setOpenGLView(std::unique_ptr<View> view) { view_ = std::move(view); }

    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double animationInterval() const { return interval_; }

    Size visibleSize() const;
    Vec2 visibleOrigin() const { return {}; }
    Size winSize() const { return visibleSize(); }
    Vec2 convertToGL(Vec2 viewPoint) const;
    Vec2 convertToUI(Vec2 glPoint) const;

    // The first scene enters at once. Later ones replace it through a fade through black.
    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene, double fadeSeconds = 0.5);
    Scene* runningScene() const { return running_.get(); }
    Scene* incomingScene() const { return next_.get(); }
    bool inTransition() const { return next_ != nullptr; }
    // How black the screen is during a fade, 0..1 (0 outside a fade).
    float fadeBlackness() const;
    // How far the fade has gone, 0..1: the outgoing scene shows before 0.5, the incoming one from 0.5 on.
    float fadeProgress() const {
        return next_ && fadeDuration_ > 0 ? static_cast<float>(std::min(1.0, fadeElapsed_ / fadeDuration_)) : 0;
    }

    // The frame loop: stopped in the background, restarted in the foreground.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Asks the main loop to end (the host ends the process right after).
    void end() { ended_ = true; }
    bool isEnded() const { return ended_; }

    // One frame. Does nothing while the frame loop is stopped.
    void mainLoop();
    long frameCount() const { return frame_; }
    double gameTime() const { return frame_ * interval_; }

    // The backend's drawing hook, called once a frame after the updates.
    void setDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }

    // Releases the scenes (engine teardown).
    void reset();

private:
    static constexpr double kFadeEpsilon = 1e-4;
    void stampTrace() const;
    void enter(Scene& scene);
    void finishTransition();

    std::unique_ptr<View> view_;
    bool stats_ = false;
    double interval_ = 1.0 / 60;
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> next_;
    double fadeDuration_ = 0;
    double fadeElapsed_ = 0;
    long fadeStartFrame_ = 0;
    bool animating_ = true;
    bool ended_ = false;
    long frame_ = 0;
    std::function<void()> drawHook_;
};

}  // namespace stage
