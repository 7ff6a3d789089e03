// The level-up reward popup a scene can lay over itself: a reward animation, two heart bursts, a
// congratulation sound and the buttons home, next, replay and capture.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "game/common/Music.h"

namespace stage {
class Menu;
class ParticleSystem;
class Sprite;
class Timeline;
class TouchListener;
}  // namespace stage

namespace cake {

class LevelUp : public stage::Layer, public Music {
public:
    // The menu (may be null) is disabled and hidden for good; the parent is not used; home stores the
    // number. Null on failure.
    static std::shared_ptr<LevelUp> createLevelUp(stage::Menu* menu, stage::Layer* parent, int number);
    static std::shared_ptr<LevelUp> create(stage::Menu* menu, stage::Layer* parent, int number);

    using stage::Layer::init;
    bool init(stage::Menu* menu, stage::Layer* parent, int number);
    void showLevel();  // the reveal; touches answer once it is over
    void hideLevel();
    void hideLevelBtns();
    void returncapture();
    void removenextbutton();
    bool onTouchBegan(stage::Touch* touch, stage::Event* event) override;

    bool touchActive() const { return touchActive_; }
    stage::Node* popupNode() const { return popupNode_; }
    stage::Node* homeButton() const { return homeButton_; }
    stage::Node* nextButton() const { return nextButton_; }
    stage::Node* replayButton() const { return replayButton_; }
    stage::Node* captureButton() const { return captureButton_; }
    stage::Sprite* textSprite() const { return textSprite_; }

private:
    // A named child of the popup file, or null (logged).
    stage::Node* popupChild(stage::Node* parent, const char* name) const;
    stage::ParticleSystem* stoppedBurst(const char* name) const;
    static bool hit(stage::Node* button, stage::Vec2 p);

    std::shared_ptr<stage::TouchListener> touchListener_;
    int levelNumber_ = 0;
    stage::Node* popupNode_ = nullptr;
    stage::Timeline* popupTimeline_ = nullptr;
    stage::Node* homeButton_ = nullptr;
    stage::Node* nextButton_ = nullptr;
    stage::Node* replayButton_ = nullptr;
    stage::Node* captureButton_ = nullptr;
    stage::Sprite* textSprite_ = nullptr;
    stage::ParticleSystem* heartBurst0_ = nullptr;
    stage::ParticleSystem* heartBurst1_ = nullptr;
    stage::ParticleSystem* starBurst_ = nullptr;
    bool touchActive_ = false;
};

}  // namespace cake
