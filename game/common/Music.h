// The helper every scene layer carries beside the engine's layer: music and effects, the persisted sound
// switch and its button, the scene touch lock, the scene changes and a few endless node effects.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace stage {
class Layer;
class Menu;
class MenuItemImage;
class Node;
class Scene;
}  // namespace stage

namespace cake {

class Music {
public:
    Music();  // reads the sound switch and applies it to the music volume
    ~Music() = default;

    // Audio.
    void playbackGroundMusic(const std::string& file);
    void stopbackGroundMusic();
    bool isBackGroundMusicPlaying() const;
    void setbackGroundMusicVolume(float volume);
    unsigned playEffect(const std::string& file, bool loop);
    void playEffectWithDelay(const std::string& file, float delay, stage::Layer* layer);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void stopAllEffect();

    // Sound button and switch.
    void addSoundButton(stage::Vec2 position, stage::Layer* layer);
    void addSoundButton(float x, float y, stage::Layer* layer);
    void menuSoundCallback(stage::Node* sender);
    void toggleSound();
    void showSoundBtn();
    void hideSoundBtn();

    // Scene touch lock ("touchState": true means unlocked).
    void enableSceneTouch();
    void disableSceneTouch();
    bool isSceneTouchEnable() const;

    // Scene changes: both fade through black in 0.5 s.
    void runScene(std::shared_ptr<stage::Scene> scene);
    void runWithInterScene(std::shared_ptr<stage::Scene> scene);

    // Endless node effects.
    void shakeNodeEase(stage::Node* node, float dx, float dy, float t);
    void shakeNode(stage::Node* node, float dx, float dy, float t);
    void scaleUpDown(stage::Node* node, float t, float s1, float s2);
    void eyeBlink(stage::Node* node, float hold);

    bool soundOn() const { return soundOn_; }
    stage::MenuItemImage* soundItem() const { return soundItem_; }
    stage::Menu* soundMenu() const { return soundMenu_; }

protected:
    bool soundOn_;
    stage::MenuItemImage* soundItem_ = nullptr;
    stage::Menu* soundMenu_ = nullptr;
};

}  // namespace cake
