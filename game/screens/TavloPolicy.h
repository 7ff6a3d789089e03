// The privacy-policy panel: the policy page in an embedded web view over a frame, with a cross to close
// it. Once closed, the choice is remembered and later panels show the frame without the page.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "game/common/Music.h"

namespace stage {
class Menu;
class Sprite;
class TouchListener;
class WebView;
}  // namespace stage

namespace cake {

class TavloPolicy : public stage::Layer, public Music {
public:
    // The menu (may be null) is disabled and hidden for good; the parent is not used. Null on failure.
    static std::shared_ptr<TavloPolicy> createTavloPolicy(stage::Menu* menu, stage::Layer* parent);
    static std::shared_ptr<TavloPolicy> create(stage::Menu* menu, stage::Layer* parent);

    using stage::Layer::init;
    bool init(stage::Menu* menu, stage::Layer* parent);
    void showpolicyBg();  // builds the panel; the creator calls it
    bool onTouchBegan(stage::Touch* touch, stage::Event* event) override;

    stage::Sprite* policyBackground() const { return policyBackground_; }
    stage::WebView* policyWebView() const { return policyWebView_; }
    stage::Sprite* policyCross() const { return policyCross_; }
    stage::Sprite* policyWhite() const { return policyWhite_; }

private:
    std::shared_ptr<stage::TouchListener> touchListener_;
    stage::Sprite* policyBackground_ = nullptr;
    stage::WebView* policyWebView_ = nullptr;
    stage::Sprite* policyCross_ = nullptr;
    stage::Sprite* policyWhite_ = nullptr;
};

}  // namespace cake
