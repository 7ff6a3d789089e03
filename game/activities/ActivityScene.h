// The frame every activity scene shares: creation with a physics world, listeners, the frame buttons and
// the sound button, the top strip, two emitters, the exit dialog, the start sound and the intro step, the
// touch skeleton, the reward steps and the three ways of leaving. Each scene adds only what is its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/scene/Scene.h"
#include "game/common/loadAd.h"
#include "game/screens/NextScene.h"

namespace stage {
class ParticleSystem;
class PhysicsWorld;
class Sprite;
class Timeline;
}  // namespace stage

namespace cake {

class exitMenu;

// Where a scene puts the frame's parts.
struct FrameLayout {
    const char* background;           // scene file loaded into mainNode
    stage::Vec2 home;                 // homeButton
    std::optional<stage::Vec2> next;  // nextButton, where the scene has one
    stage::Vec2 sound;                // the sound button
    bool topStrip = false;            // "black11.png" across the top
    const char* trail = "particles/tinyExp.plist";
};

// A step of a timed sequence: the wait before it, then what it does.
struct TimedStep {
    double wait;
    std::function<void()> run;
};

class ActivityScene : public stage::Layer, public loadAd {
public:
    // Builds the scene with a physics world and one layer of type T (none if its set-up fails).
    template <class T>
    static std::shared_ptr<stage::Scene> createSceneOf() {
        auto scene = stage::Scene::createWithPhysics();
        if (auto layer = create<T>(scene->physicsWorld())) scene->addChild(layer);
        return scene;
    }
    template <class T>
    static std::shared_ptr<T> create(stage::PhysicsWorld* world) {
        auto layer = std::make_shared<T>();
        return layer->setup(world) ? layer : nullptr;
    }

    explicit ActivityScene(FrameLayout layout) : layout_(layout) {}

    virtual bool setup(stage::PhysicsWorld* world);
    void setPhyWorld(stage::PhysicsWorld* world);
    void LoadButton();
    void loadBigBanner();
    void removeLock() {}

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;  // stops the looped effects still playing
    bool onTouchBegan(stage::Touch* touch, stage::Event* event) override;
    void onTouchMoved(stage::Touch* touch, stage::Event* event) override;
    void onTouchEnded(stage::Touch* touch, stage::Event* event) override;
    void onTouchCancelled(stage::Touch* touch, stage::Event* event) override;
    void onAcceleration(const stage::Acceleration&, stage::Event*) override {}

    bool onContactBegin() { return false; }
    bool onContactPreSolve() { return false; }
    void onContactPostSolve() {}

    // Read access for tests and tools.
    bool touchLocked() const { return touchLocked_; }
    stage::Node* mainNode() const { return mainNode_; }
    stage::Timeline* mainTimeline() const { return mainTimeline_; }
    stage::Timeline* mainTimeline2() const { return mainTimeline2_; }
    stage::Sprite* homeButton() const { return homeButton_; }
    stage::Sprite* nextButton() const { return nextButton_; }
    stage::Sprite* topStrip() const { return topStrip_; }
    stage::ParticleSystem* celebrationEmitter() const { return celebrationEmitter_; }
    stage::ParticleSystem* trailEmitter() const { return trailEmitter_; }
    exitMenu* exitDialog() const { return exitDialog_; }
    // The girl of the four activities (null where the scene has none).
    stage::Node* girlNode() const { return girlNode_; }
    stage::Timeline* girlBreathTimeline() const { return girlBreathTimeline_; }
    stage::Timeline* girlMainTimeline() const { return girlMainTimeline_; }

    // Steps the shared item chains and reaction player run on this layer.
    void setTouchLocked(bool locked) { touchLocked_ = locked; }
    void praise();  // a random praise sound
    void burst();   // the celebration emitter
    // wait t1, step 1, wait t2, step 2, ... on this layer; each wait counts from the end of the step before.
    void runSteps(std::vector<TimedStep> steps);
    // A looped effect that cannot outlive the scene: a Go on lets pending steps run through the fade, so a
    // loop one of them starts is stopped when the layer leaves the stage.
    unsigned playLoopedEffect(const std::string& file);
    void stopSounds();  // every effect stops, the loops with them

protected:
    // ---- what each scene adds ----
    virtual void setupContent() {}                             // after the common beginning, before LoadButton
    virtual void addCameraButton() {}                          // LoadButton step 1 (decoration)
    virtual void addHandPointer() {}                           // LoadButton step 6 (shopping)
    virtual void enterExtras() {}                              // entering the stage, before the exit dialog
    virtual void introStep() {}                                // 1 s after the enter transition
    virtual bool hasSecondIntroStep() const { return false; }  // the board: 2.3333 s later
    virtual void secondIntroStep() {}
    // The frame buttons (home, then next); the decoration scene adds its own.
    virtual void frameButtons(stage::Vec2 p);
    virtual void onHome() {}
    virtual void onNext() {}
    // The scene's own part of touch began, after the frame buttons; returns whether to claim.
    // The default restarts the trail and claims.
    virtual bool touchBeganContent(stage::Vec2 p);
    virtual void touchMovedContent(stage::Vec2 p) { (void)p; }
    virtual void touchEndedContent(stage::Vec2 p) { (void)p; }

    // ---- shared steps ----
    stage::Vec2 layerPoint(stage::Touch* touch) const;
    void restartTrail(stage::Vec2 p);
    // Loads a scene file's timeline, runs it on the node and holds it at frame 0. Never null.
    stage::Timeline* heldTimeline(stage::Node* node, const std::string& file);
    // A child of a node, looked up by name; missing children are logged once and give null.
    stage::Node* child(stage::Node* parent, const std::string& name) const;
    // The girl: mainNode's child "Girl" with two players of her file, one breathing from now on, the other
    // for her other animations.
    void setUpGirl(const char* file);

    // Navigation steps.
    void leave(SceneMaker next);                 // stop every action first
    void goOn(SceneMaker next);                  // pending sequences keep running through the fade
    void leaveAfterHalfSecond(SceneMaker next);  // listeners keep working until the wait ends

    FrameLayout layout_;
    stage::PhysicsWorld* physicsWorld_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    stage::Sprite* homeButton_ = nullptr;
    stage::Sprite* nextButton_ = nullptr;
    stage::Node* mainNode_ = nullptr;
    stage::Timeline* mainTimeline_ = nullptr;
    stage::Timeline* mainTimeline2_ = nullptr;
    stage::ParticleSystem* celebrationEmitter_ = nullptr;
    stage::ParticleSystem* trailEmitter_ = nullptr;
    stage::Sprite* topStrip_ = nullptr;
    stage::Node* girlNode_ = nullptr;
    stage::Timeline* girlBreathTimeline_ = nullptr;
    stage::Timeline* girlMainTimeline_ = nullptr;
    bool touchLocked_ = false;

private:
    std::vector<std::shared_ptr<stage::Timeline>> detachedTimelines_;
    std::vector<unsigned> loopedEffects_;
};

// Hit tests of the frame: a point in a node's box, a box overlapping another (edges included).
bool hits(const stage::Node* node, stage::Vec2 p);
bool overlaps(const stage::Node* a, const stage::Node* b);

}  // namespace cake
