// The title screen: music, advertising requests, the animated title, girl and buttons, a heart trail
// under the finger, and three targets: play (flavour selection), rate us and more fun (store pages).
#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "game/common/Music.h"

namespace stage {
class ParticleSystem;
class PhysicsBody;
class Timeline;
}  // namespace stage

namespace cake {

class exitMenu;

class MainMenu : public stage::Layer, public Music {
public:
    static std::shared_ptr<stage::Scene> createScene();  // with a physics world
    static std::shared_ptr<MainMenu> create();           // null when the set-up fails

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    bool onTouchBegan(stage::Touch* touch, stage::Event* event) override;
    void onTouchMoved(stage::Touch* touch, stage::Event* event) override;
    void onTouchEnded(stage::Touch* touch, stage::Event* event) override;
    void onTouchCancelled(stage::Touch* touch, stage::Event* event) override;
    void onAcceleration(const stage::Acceleration& acc, stage::Event* event) override;

    stage::PhysicsBody* edgeBody() const { return edgeBody_; }
    exitMenu* exitDialog() const { return exitDialog_; }
    stage::Node* menuNode() const { return menuNode_; }
    stage::Node* playButton() const { return playButton_; }
    stage::Node* moreFunButton() const { return moreFunButton_; }
    stage::ParticleSystem* heartParticle() const { return heartParticle_; }

private:
    // A child of the menu file, or null (logged): a missing button is skipped, never touched.
    stage::Node* menuChild(const char* name) const;
    // Loads a timeline file onto a node and holds it at frame 0; null when the node is missing.
    stage::Timeline* holdTimeline(const char* file, stage::Node* node);
    void openStorePage();
    void openDeveloperPage();

    stage::PhysicsBody* edgeBody_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    stage::Node* menuNode_ = nullptr;
    stage::Node* moreFunButton_ = nullptr;
    stage::Node* playButton_ = nullptr;
    stage::Node* titleNode_ = nullptr;
    stage::Node* girlNode_ = nullptr;
    stage::Timeline* menuTimeline_ = nullptr;
    stage::Timeline* moreFunTimeline_ = nullptr;
    stage::Timeline* playTimeline_ = nullptr;
    stage::Timeline* titleTimeline_ = nullptr;
    stage::Timeline* girlBreathTimeline_ = nullptr;
    stage::Timeline* girlMainTimeline_ = nullptr;
    stage::ParticleSystem* heartParticle_ = nullptr;
    stage::ParticleSystem* starsParticle_ = nullptr;
    stage::ParticleSystem* shineParticle_ = nullptr;

    // Built in the set-up, added when the layer enters; kept here until then.
    std::shared_ptr<stage::Node> pendingMenu_;
    std::shared_ptr<stage::ParticleSystem> pendingHeart_, pendingStars_, pendingShine_;
};

}  // namespace cake
