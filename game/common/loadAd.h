// The second helper base of the loading scene and the activity scenes: the interstitial overlay that covers
// the scene while the host is asked to load and show an interstitial advertisement.
#pragma once

#include "engine/base/Geometry.h"
#include "game/common/Music.h"

namespace stage {
class Layer;
class Menu;
class ProgressTimer;
class Sprite;
}  // namespace stage

namespace cake {

class loadAd : public Music {
public:
    void loadInterAd(stage::Layer* layer, stage::Menu* menu);
    void showImage();
    void onCloseReturn();
    void returnFromAD();

    stage::Sprite* overlay() const { return overlayBg_; }

protected:
    stage::Layer* hostLayer_ = nullptr;
    stage::Menu* hostMenu_ = nullptr;
    stage::Sprite* overlayBg_ = nullptr;
    stage::Sprite* overlayStrip_ = nullptr;
    stage::Vec2 barPosition_;
    stage::ProgressTimer* progressBar_ = nullptr;
};

}  // namespace cake
