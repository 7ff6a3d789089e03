// Cake decoration: four decorations dragged onto the cake of the chosen flavour, a topping chosen from a
// grid and confirmed, a congratulation panel to decorate again or go home, and a camera button that saves
// a picture of the screen.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "game/activities/ActivityScene.h"
#include "game/activities/ItemChain.h"
#include "game/activities/ReactionPlayer.h"

namespace cake {

class GamePlaySceneCakeDecoration : public ActivityScene {
public:
    static constexpr int kButtons = 5;  // btn0 ... btn3 are dragged, btn4 opens the grid
    static constexpr int kCells = 4;    // the topping grid
    static constexpr const char* kPhotoFile = "GalleryImageName.png";

    GamePlaySceneCakeDecoration();
    static std::shared_ptr<stage::Scene> createScene();
    static std::shared_ptr<GamePlaySceneCakeDecoration> create(stage::PhysicsWorld* world);

    // The decoration file of a flavour ("CakeSelection" 1 ... 5); null outside that range.
    static const char* decorationFile(int flavour);
    // The picture of topping cell j (1 ... 4) of a flavour.
    static std::string toppingImage(int flavour, int cell);

    // The screen capture's completion: brings the hidden buttons back whatever the outcome.
    void onScreenShot(bool ok, const std::string& path);

    // Read access for tests and tools.
    stage::Sprite* cameraButton() const { return cameraButton_; }
    stage::Node* dropTarget() const { return dropTarget_; }
    stage::Node* decoButton(int i) const { return buttons_.item(i); }
    stage::Node* decoGrid() const { return decoGrid_; }
    stage::Node* gridCell(int j) const { return gridCells_[j]; }
    stage::Node* tickButton() const { return tickButton_; }
    stage::Sprite* toppingNode() const { return toppingNode_; }
    stage::Node* layoutNode() const { return layoutNode_; }
    stage::Node* donePanel() const { return donePanel_; }
    stage::Node* replyButton() const { return replyButton_; }
    stage::Node* doneHomeButton() const { return doneHomeButton_; }
    stage::Timeline* layoutTimeline() const { return layoutTimeline_; }
    stage::Timeline* doneTimeline() const { return doneTimeline_; }
    bool buttonEnabled(int i) const { return buttons_.active(i); }
    bool buttonDragging(int i) const { return buttons_.dragging(i); }
    stage::Vec2 buttonHome(int i) const { return buttons_.home(i); }
    int currentButton() const { return buttons_.current(); }
    bool tickEnabled() const { return tickEnabled_; }
    bool replyEnabled() const { return replyEnabled_; }
    bool doneHomeEnabled() const { return doneHomeEnabled_; }
    int flavour() const { return flavour_; }

protected:
    void setupContent() override;
    void addCameraButton() override;
    void enterExtras() override;
    void introStep() override;
    void frameButtons(stage::Vec2 p) override;
    void onHome() override;
    bool touchBeganContent(stage::Vec2 p) override;
    void touchMovedContent(stage::Vec2 p) override;
    void touchEndedContent(stage::Vec2 p) override;

private:
    void openGrid();
    void chooseTopping(int cell);
    void confirmTopping();
    void takePhoto();

    stage::Sprite* cameraButton_ = nullptr;
    stage::Node* dropTarget_ = nullptr;
    ItemChain buttons_;  // btn0 ... btn3 carried onto the cake, then btn4 tapped
    ReactionPlayer player_;
    stage::Node* decoGrid_ = nullptr;
    std::array<stage::Node*, kCells> gridCells_{};
    stage::Node* tickButton_ = nullptr;
    stage::Sprite* toppingNode_ = nullptr;
    bool tickEnabled_ = false;
    int flavour_ = 0;
    stage::Node* replyButton_ = nullptr;
    stage::Node* doneHomeButton_ = nullptr;
    bool replyEnabled_ = false;
    bool doneHomeEnabled_ = false;
    stage::Node* layoutNode_ = nullptr;
    stage::Node* donePanel_ = nullptr;
    stage::Timeline* layoutTimeline_ = nullptr;
    stage::Timeline* doneTimeline_ = nullptr;
};

}  // namespace cake
