// The loading screen: an animated title for 6.5 s, then the main menu.
#pragma once

#include <memory>

#include "engine/scene/Scene.h"
#include "game/common/loadAd.h"

namespace stage {
class ParticleSystem;
class Timeline;
}  // namespace stage

namespace cake {

class Splash : public stage::Layer, public loadAd {
public:
    static std::shared_ptr<stage::Scene> createScene();
    static std::shared_ptr<Splash> create();

    bool init() override;
    void showLoading();
    void makeLoad();

    stage::Node* loadingNode() const { return loadingNode_; }
    stage::Timeline* loadingTimeline() const { return loadingTimeline_; }

private:
    stage::ParticleSystem* titleParticle_ = nullptr;
    stage::Node* loadingNode_ = nullptr;
    stage::Timeline* loadingTimeline_ = nullptr;
};

}  // namespace cake
