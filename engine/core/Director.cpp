#include "engine/core/Director.h"

#include "engine/base/Trace.h"
#include "engine/core/Engine.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TextureCache.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/services/SettingsStore.h"

namespace stage {

namespace {
// The class of a scene's first layer names the scene in the trace.
std::string sceneName(const Scene& scene) {
    return scene.children().empty() ? scene.typeName() : scene.children().front()->typeName();
}
}  // namespace

Director::Director() = default;
Director::~Director() { reset(); }

Size Director::visibleSize() const { return view_ ? view_->designResolutionSize() : Size(960, 640); }

Vec2 Director::convertToGL(Vec2 viewPoint) const { return view_ ? view_->toDesign(viewPoint) : viewPoint; }
Vec2 Director::convertToUI(Vec2 glPoint) const { return view_ ? view_->toView(glPoint) : glPoint; }

void Director::stampTrace() const { trace::setClock(frame_, gameTime()); }

void Director::enter(Scene& scene) {
    trace::emit("scene", {{"name", sceneName(scene)}});
    scene.onEnter();
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    enter(*running_);
    running_->onEnterTransitionDidFinish();
}

void Director::replaceScene(std::shared_ptr<Scene> scene, double fadeSeconds) {
    if (!scene) return;
    if (!running_) {
        runWithScene(std::move(scene));
        return;
    }
    if (next_) {
        // A newer request wins: the scene that was fading in leaves without ever finishing its entrance.
        auto dropped = std::move(next_);
        dropped->onExitTransitionDidStart();
        dropped->onExit();
        dropped->cleanup();
    } else {
        running_->onExitTransitionDidStart();
    }
    next_ = std::move(scene);
    fadeDuration_ = fadeSeconds;
    fadeElapsed_ = 0;
    fadeStartFrame_ = frame_;
    Engine::get().events().setEnabled(false);
    enter(*next_);
}

float Director::fadeBlackness() const {
    if (!next_ || fadeDuration_ <= 0) return 0;
    double half = fadeDuration_ / 2;
    double t = fadeElapsed_ < half ? fadeElapsed_ / half : (fadeDuration_ - fadeElapsed_) / half;
    return static_cast<float>(t < 0 ? 0 : (t > 1 ? 1 : t));
}

void Director::finishTransition() {
    auto old = std::move(running_);
    running_ = std::move(next_);
    old->onExit();
    old->cleanup();
    old.reset();
    // What only the outgoing scene showed goes now, not at the next scene's set-up: its pixels and its places on
    // the GPU (given back at the next frame) are not held through the whole of the scene that follows.
    Engine::get().textures().removeUnusedTextures();
    Engine::get().events().setEnabled(true);
    running_->onEnterTransitionDidFinish();
}

void Director::mainLoop() {
    if (!animating_) return;
    stampTrace();
    Engine& engine = Engine::get();
    double dt = interval_;
    if (next_) {
        // The frame that started the fade counts no time, like a freshly started action. The fade ends
        // before the actions run, so what the new scene starts when it is fully shown runs from this frame.
        if (frame_ > fadeStartFrame_) fadeElapsed_ += dt;
        if (fadeElapsed_ >= fadeDuration_ - kFadeEpsilon) finishTransition();
    }
    engine.scheduler().tick(dt);
    engine.mainQueue().drain();
    if (drawHook_) drawHook_();
    engine.store().flushAsync();  // the writer thread does the disk work; exit and background wait for it
    ++frame_;
    stampTrace();
}

void Director::reset() {
    if (next_) {
        next_->onExit();
        next_->cleanup();
        next_.reset();
    }
    if (running_) {
        running_->onExit();
        running_->cleanup();
        running_.reset();
    }
}

}  // namespace stage
