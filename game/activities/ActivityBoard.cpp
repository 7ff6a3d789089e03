/*
 * Shows the boards, each leading to its own activity, and sends the player on to the one touched.
 * Setup locks touches and finds the board nodes, the first intro step slides them in, and the
 * second starts two loops and lifts the lock. A touch on a board then leaves through goOn(), home
 * through leave().
 */
#include "game/activities/ActivityBoard.h"

#include "engine/timeline/Timeline.h"
#include "game/screens/NextScene.h"

namespace cake {

using namespace stage;

namespace {

// "Board" + n leaves by the n-th board's way.
const std::array<Exit, GamePlayScenceSelection::kBoards> kBoardExits = {Exit::Board1, Exit::Board2, Exit::Board3,
                                                                        Exit::Board4};

}  // namespace

GamePlayScenceSelection::GamePlayScenceSelection()
    : ActivityScene({"selection.csb", {40, 40}, std::nullopt, {130, 40}, false, "particles/tinyExp.plist"}) {}

std::shared_ptr<Scene> GamePlayScenceSelection::createScene() { return createSceneOf<GamePlayScenceSelection>(); }

void GamePlayScenceSelection::setupContent() {
    // Nothing answers, home included, until the boards have come in and settled.
    touchLocked_ = true;
    // Nodes count from 1, the array from 0: "Board1" goes to index 0, which kBoardExits pairs with
    // Exit::Board1.
    for (int n = 1; n <= kBoards; ++n) boardButtons_[n - 1] = child(mainNode_, "Board" + std::to_string(n));
}

void GamePlayScenceSelection::introStep() { mainTimeline_->play("ButtonCome", false); }

void GamePlayScenceSelection::secondIntroStep() {
    mainTimeline_->play("ButtonAni", true);
    mainTimeline2_->play("BirdMove", true);
    touchLocked_ = false;
}

void GamePlayScenceSelection::onHome() { leave(routeFrom(SceneId::ActivityBoard, Exit::Home)); }

bool GamePlayScenceSelection::touchBeganContent(Vec2 p) {
    for (int n = 0; n < kBoards; ++n)
        if (hits(boardButtons_[n], p)) goOn(routeFrom(SceneId::ActivityBoard, kBoardExits[n]));
    restartTrail(p);
    return true;
}

}  // namespace cake
