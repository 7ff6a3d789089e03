// The exit dialog every scene after the loading screen builds when it enters: the back key opens and
// closes it, "yes" ends the game, "no" closes it. It never claims a touch, so the scene below keeps working.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"

namespace stage {
class KeyboardListener;
class Menu;
class Timeline;
class TouchListener;
}  // namespace stage

namespace cake {

class exitMenu : public stage::Layer {
public:
    // Null when the layer cannot initialise. Callers add it to their layer (global z 10, local z 30).
    static std::shared_ptr<exitMenu> createExitMenu(stage::Menu* menu, stage::Layer* host);
    // What every scene does when it enters: a dialog with no menu, global z 10, at local z 30 of the host.
    static exitMenu* attachTo(stage::Layer* host);
    ~exitMenu() override;  // takes the back-key listener along: it is not bound to the node

    void onEnterTransitionDidFinish() override;
    bool onTouchBegan(stage::Touch* touch, stage::Event* event) override;
    void onKeyReleased(stage::KeyCode code, stage::Event* event) override;

    using stage::Layer::init;
    virtual bool init(stage::Menu* menu, stage::Layer* host);
    void loadDefault();  // backdrop, panel and back-key listener

    bool isOpen() const { return isOpen_; }
    stage::Node* dimLayer() const { return dimLayer_; }
    stage::Node* panel() const { return panel_; }
    stage::Timeline* panelTimeline() const { return panelTimeline_; }
    stage::Node* yesButton() const { return yesButton_; }
    stage::Node* noButton() const { return noButton_; }

private:
    void open();
    // The back key also clears "exitVisible" at once; a touch on "no" only after 0.1 s.
    void close(bool clearVisibleNow);
    void quit();

    stage::Layer* hostLayer_ = nullptr;
    stage::Menu* hostMenu_ = nullptr;
    bool isOpen_ = false;
    stage::Node* dimLayer_ = nullptr;
    stage::Node* panel_ = nullptr;
    stage::Timeline* panelTimeline_ = nullptr;
    stage::Node* textNode_ = nullptr;
    stage::Node* yesButton_ = nullptr;
    stage::Node* noButton_ = nullptr;
    std::shared_ptr<stage::TouchListener> touchListener_;
    std::shared_ptr<stage::KeyboardListener> keyboardListener_;
};

}  // namespace cake
