// The decoration scene driven in-process: the four drops and their timing, the topping grid and the tick,
// the done panel, the photo, the frame buttons, and the played script.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FileUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeDecoration.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/Keys.h"
#include "tests/support/GameFixture.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;
using Phase = stage::EventDispatcher::TouchPhase;
using json = nlohmann::json;

namespace {

Rect worldBox(const Node* n) { return n->worldBoundingBox(); }

class CakeDecorationTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        prepare();
    }
    void prepare() {
        for (auto& d : assetSearchPaths()) Engine::get().files().addSearchPath(d);
        observeStore();
    }
    // A new engine on the same data folder, for the next case of a table.
    void freshEngine() {
        restartEngine();
        prepare();
    }

    Director& director() { return Engine::get().director(); }
    GamePlaySceneCakeDecoration* deco() { return dynamic_cast<GamePlaySceneCakeDecoration*>(layer()); }

    void start(int flavour = 3) {
        write(keys::CakeSelection, flavour);
        director().runWithScene(GamePlaySceneCakeDecoration::createScene());
        ASSERT_NE(deco(), nullptr);
    }
    // Button 0 is offered.
    void startPlaying(int flavour = 3) {
        start(flavour);
        frames(31);
        ASSERT_TRUE(deco()->buttonEnabled(0));
    }

    // Trace events of one kind from trace line `from` on, parsed.
    std::vector<json> parsed(const std::string& ev, size_t from = 0) const {
        std::vector<json> out;
        for (size_t i = from; i < trace_.size(); ++i) {
            auto j = json::parse(trace_[i], nullptr, false);
            if (!j.is_discarded() && j.value("ev", "") == ev) out.push_back(j);
        }
        return out;
    }
    std::vector<std::string> names(const std::string& ev, const char* field, size_t from = 0) const {
        std::vector<std::string> out;
        for (auto& j : parsed(ev, from)) out.push_back(j[field].get<std::string>());
        return out;
    }
    std::vector<std::string> anims(size_t from = 0) const { return names("anim", "name", from); }
    std::vector<std::string> effects(size_t from = 0) const { return names("effect", "file", from); }
    // The frame of the first event of a kind, from line `from`, whose field starts with the given text.
    long frameOf(const std::string& ev, const char* field, const std::string& prefix, size_t from = 0) const {
        for (auto& j : parsed(ev, from))
            if (j[field].get<std::string>().rfind(prefix, 0) == 0) return j["f"].get<long>();
        return -1;
    }

    void tapAt(Vec2 p) { tap(p.x, p.y); }
    // As the runner drags: down, one move a frame along the line, up.
    void drag(Vec2 from, Vec2 to, int steps = 15) {
        touch(Phase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            touch(Phase::Moved, from + (to - from) * (float(i) / float(steps)));
            frames(1);
        }
        touch(Phase::Ended, to);
    }
    // Drags decoration k onto the cake and waits out its sequence (3.5 s after the drop).
    void decorate(int k) {
        drag(centre(deco()->decoButton(k)), centre(deco()->dropTarget()));
        frames(106);
    }
    void decorateAll() {
        for (int k = 0; k < 4; ++k) decorate(k);
        ASSERT_TRUE(deco()->buttonEnabled(4));
    }
    // Taps the topping button and waits for the grid to come in.
    void openGrid() {
        tapAt(centre(deco()->decoButton(4)));
        frames(31);
    }
    void chooseCell(int j) {
        tapAt(centre(deco()->gridCell(j)));
        frames(31);
    }
    // Plays a `cakegame run` script in-process: its time and touch commands, as the runner does them.
    void playScript(const std::string& file) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        std::string raw;
        for (int number = 1; std::getline(in, raw); ++number) {
            if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
            std::istringstream line(raw);
            std::vector<std::string> w;
            for (std::string word; line >> word;) w.push_back(word);
            if (w.empty()) continue;
            SCOPED_TRACE(file + ":" + std::to_string(number));
            auto num = [&](size_t i) { return std::stod(w.at(i)); };
            auto point = [&](size_t i) { return Vec2(float(num(i)), float(num(i + 1))); };
            auto steps = [&](size_t i) { return std::max(1, int(std::lround((w.size() > i ? num(i) : 0.5) * 30))); };
            std::optional<Vec2> a, b;
            const std::string& cmd = w[0];
            if (cmd == "wait") frames(int(std::lround(num(1) * 30)));
            else if (cmd == "frames") frames(std::stoi(w.at(1)));
            else if (cmd == "tap") tapAt(point(1));
            else if (cmd == "down") touch(Phase::Began, point(1));
            else if (cmd == "move") touch(Phase::Moved, point(1));
            else if (cmd == "up") touch(Phase::Ended, point(1));
            else if (cmd == "cancel") touch(Phase::Cancelled, point(1));
            else if (cmd == "drag") drag(point(1), point(3), steps(5));
            else if (cmd == "tap-node" && (a = nodeCentre(w.at(1)))) tapAt(*a);
            else if (cmd == "drag-node" && (a = nodeCentre(w.at(1))) && (b = nodeCentre(w.at(2))))
                drag(*a, *b, steps(3));
            else {
                ADD_FAILURE() << "cannot play '" << raw << "' here";
                return;
            }
        }
    }
    // A node path as the runner reads it: the first name found depth-first in the running scene, then
    // children by name.
    std::optional<Vec2> nodeCentre(const std::string& path) const {
        std::function<Node*(Node*, const std::string&)> find = [&](Node* n, const std::string& name) -> Node* {
            for (const auto& c : n->children()) {
                if (c->name() == name) return c.get();
                if (Node* f = find(c.get(), name)) return f;
            }
            return nullptr;
        };
        Node* n = nullptr;
        std::istringstream parts(path);
        for (std::string name; std::getline(parts, name, '/');) {
            n = n ? n->getChildByName(name) : find(Engine::get().director().runningScene(), name);
            if (!n) return std::nullopt;
        }
        if (!n) return std::nullopt;
        return centre(n);
    }

    // The whole activity up to the done panel.
    void reachDone() {
        decorateAll();
        openGrid();
        chooseCell(1);
        tapAt(centre(deco()->tickButton()));
        frames(61);
        ASSERT_TRUE(deco()->donePanel()->isVisible());
    }
};

// ---- set-up and entering ----

struct FlavourCase {
    int stored;
    int used;
    const char* file;
};

TEST_F(CakeDecorationTest, EachFlavourLoadsItsDecorationFileAndToppings) {
    const FlavourCase cases[] = {{1, 1, "CakeDecorationSele1.csb"},
                                 {2, 2, "CakeDecorationSele2.csb"},
                                 {3, 3, "CakeDecorationSele3.csb"},
                                 {4, 4, "CakeDecorationSele4.csb"},
                                 {5, 5, "CakeDecorationSele5.csb"},
                                 // A damaged store still gives a cake that can be decorated.
                                 {0, 1, "CakeDecorationSele1.csb"},
                                 {6, 1, "CakeDecorationSele1.csb"},
                                 {-3, 1, "CakeDecorationSele1.csb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        start(c.stored);
        auto* d = deco();
        EXPECT_EQ(d->flavour(), c.used);
        EXPECT_EQ(d->layoutTimeline()->file(), c.file);
        ASSERT_NE(d->layoutNode(), nullptr);
        EXPECT_EQ(d->layoutNode()->localZOrder(), 1);
        for (int i = 0; i < 5; ++i) ASSERT_NE(d->decoButton(i), nullptr) << i;
        for (int j = 0; j < 4; ++j) ASSERT_NE(d->gridCell(j), nullptr) << j;
        ASSERT_NE(d->toppingNode(), nullptr);
        freshEngine();
    }
}

TEST_F(CakeDecorationTest, AnEmptyAssetPackGivesAnInertSceneWithoutACrash) {
    testing_support::TempAssets empty;
    stopEngine();
    startEngine(empty.path());
    prepare();
    start(3);
    auto* d = deco();
    EXPECT_EQ(d->decoButton(0), nullptr);
    EXPECT_EQ(d->dropTarget(), nullptr);
    frames(31);
    for (float x = 30; x < 960; x += 60)
        for (float y = 30; y < 640; y += 60) {
            tap(x, y);
            drag({x, y}, {480, 330}, 2);
        }
    frames(120);
    EXPECT_EQ(deco(), d);
}

TEST_F(CakeDecorationTest, SetUpHoldsEverythingUntilTheIntroAndEnteringShowsTheOverlay) {
    start();
    auto* d = deco();
    // Only the girl breathes from the set-up on.
    EXPECT_EQ(anims(), (std::vector<std::string>{"Breathing"}));
    auto a = parsed("anim");
    EXPECT_EQ(a[0]["file"], "CakeMakingGirl.csb");
    EXPECT_EQ(a[0]["node"], "Girl");
    EXPECT_TRUE(a[0]["loop"].get<bool>());

    ASSERT_NE(d->cameraButton(), nullptr);
    EXPECT_FALSE(d->cameraButton()->isVisible());
    EXPECT_EQ(d->cameraButton()->position(), Vec2(765, 550));
    EXPECT_EQ(d->cameraButton()->localZOrder(), 1);
    EXPECT_EQ(d->homeButton()->position(), Vec2(565, 40));
    EXPECT_EQ(d->soundItem()->position(), Vec2(665, 40));
    EXPECT_EQ(d->nextButton(), nullptr);
    EXPECT_NE(d->topStrip(), nullptr);
    EXPECT_FALSE(d->donePanel()->isVisible());
    EXPECT_EQ(d->donePanel()->localZOrder(), 3);
    EXPECT_FALSE(d->tickButton()->isVisible());
    EXPECT_FALSE(d->toppingNode()->isVisible());
    EXPECT_FALSE(d->doneTimeline()->isPlaying());
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(d->buttonEnabled(i));
        EXPECT_EQ(d->buttonHome(i), d->decoButton(i)->position());
    }

    // Entering shows the interstitial overlay, then writes the ad flag; the overlay is gone a few frames on.
    auto writes = storeWrites();
    auto overlay = std::find(writes.begin(), writes.end(), "isOnLoading=true");
    auto flag = std::find(writes.begin(), writes.end(), "isUnityAdCalled=true");
    ASSERT_NE(flag, writes.end());
    EXPECT_LT(overlay, flag);
    EXPECT_NE(d->overlay(), nullptr);
    frames(3);
    EXPECT_EQ(d->overlay(), nullptr);
    EXPECT_FALSE(read(keys::isOnLoading));
}

TEST_F(CakeDecorationTest, IntroOffersTheFirstDecorationOneSecondAfterTheEnterTransition) {
    start();
    long f0 = frame();
    EXPECT_EQ(effects(), (std::vector<std::string>{"sounds/startSP.mp3"}));
    // A touch on the first decoration before the intro does nothing.
    tapAt(centre(deco()->decoButton(0)));
    EXPECT_EQ(effects().size(), 1u);
    frames(30);
    EXPECT_FALSE(deco()->buttonEnabled(0));
    frames(1);
    EXPECT_TRUE(deco()->buttonEnabled(0));
    EXPECT_EQ(frameOf("anim", "name", "MainAni"), f0 + 30);
    EXPECT_EQ(frameOf("anim", "name", "itemAni0"), f0 + 30);
    auto a = parsed("anim");
    EXPECT_EQ(a.back()["file"], "CakeDecorationSele3.csb");
    EXPECT_TRUE(a.back()["loop"].get<bool>());
}

// ---- the decorations ----

TEST_F(CakeDecorationTest, ADropPlaysItsSequenceAtTheDocumentedFrames) {
    startPlaying();
    auto* d = deco();
    size_t from = trace_.size();
    touch(Phase::Began, centre(d->decoButton(0)));
    EXPECT_EQ(effects(from), (std::vector<std::string>{"sounds/selection.mp3"}));
    EXPECT_EQ(anims(from), (std::vector<std::string>{"itemEmpty0"}));
    EXPECT_TRUE(d->buttonDragging(0));
    frames(2);
    // Moving over the cake drops it at once.
    touch(Phase::Moved, centre(d->dropTarget()));
    long drop = frame();
    EXPECT_FALSE(d->decoButton(0)->isVisible());
    EXPECT_FALSE(d->buttonEnabled(0));
    EXPECT_FALSE(d->buttonDragging(0));
    EXPECT_EQ(anims(from).back(), "itemDrop0");
    touch(Phase::Ended, centre(d->dropTarget()));  // the release after a drop changes nothing
    EXPECT_FALSE(d->touchLocked());

    frames(120);
    EXPECT_EQ(frameOf("effect", "file", "sounds/drag.mp3", from), drop + 15);
    EXPECT_EQ(frameOf("effect", "file", "sounds/Exp/", from), drop + 45);
    EXPECT_EQ(frameOf("anim", "name", "itemAni1", from), drop + 105);
    EXPECT_TRUE(d->buttonEnabled(1));
    EXPECT_FALSE(d->buttonEnabled(0));
}

TEST_F(CakeDecorationTest, TheBurstComesWithThePraise) {
    startPlaying();
    auto* d = deco();
    touch(Phase::Began, centre(d->decoButton(0)));
    touch(Phase::Moved, centre(d->dropTarget()));
    frames(45);
    EXPECT_FALSE(d->celebrationEmitter()->isActive());
    frames(1);
    EXPECT_TRUE(d->celebrationEmitter()->isActive());
}

TEST_F(CakeDecorationTest, DecorationsGoInOrderAndOthersAreIgnored) {
    startPlaying();
    auto* d = deco();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Every other decoration, tapped or dragged, is ignored while k is offered.
        for (int other = 0; other < 5; ++other) {
            if (other == k) continue;
            Node* b = d->decoButton(other);
            Vec2 where = b->position();
            size_t from = trace_.size();
            drag(centre(b), centre(d->dropTarget()), 3);
            EXPECT_EQ(b->position(), where) << other;
            EXPECT_TRUE(effects(from).empty()) << other;
            EXPECT_TRUE(anims(from).empty()) << other;
        }
        size_t from = trace_.size();
        decorate(k);
        EXPECT_EQ(anims(from),
                  (std::vector<std::string>{"itemEmpty" + std::to_string(k), "itemDrop" + std::to_string(k),
                                            "itemAni" + std::to_string(k + 1)}));
        EXPECT_EQ(effects(from).size(), 3u);  // pick-up, the drop's sound, praise
        EXPECT_FALSE(d->buttonEnabled(k));
        EXPECT_TRUE(d->buttonEnabled(k + 1));
    }
}

struct ReleaseCase {
    const char* what;
    float towardsCake;  // how far along the way to the cake the finger goes before lifting
    Phase end;
};

TEST_F(CakeDecorationTest, AReleaseOffTheCakeSendsTheDecorationHome) {
    const ReleaseCase cases[] = {{"tapped without moving", 0, Phase::Ended},
                                 {"dragged part of the way", 0.3f, Phase::Ended},
                                 {"cancelled by the system", 0.3f, Phase::Cancelled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startPlaying();
        auto* d = deco();
        Node* b = d->decoButton(0);
        Vec2 home = d->buttonHome(0);
        Vec2 from = centre(b);
        Vec2 to = from + (centre(d->dropTarget()) - from) * c.towardsCake;
        touch(Phase::Began, from);
        if (c.towardsCake > 0) touch(Phase::Moved, to);
        EXPECT_FALSE(overlaps(b, d->dropTarget()));
        touch(c.end, to);
        EXPECT_TRUE(d->touchLocked());
        EXPECT_FALSE(d->buttonDragging(0));
        EXPECT_TRUE(d->buttonEnabled(0));
        EXPECT_FALSE(d->trailEmitter()->isActive());
        // Touches are refused while it travels.
        size_t before = trace_.size();
        frames(5);
        tapAt(centre(b));
        EXPECT_TRUE(effects(before).empty());
        frames(4);
        EXPECT_TRUE(d->touchLocked());
        frames(1);  // 0.3 s after the release
        EXPECT_FALSE(d->touchLocked());
        EXPECT_EQ(b->position(), home);
        EXPECT_EQ(anims(before), (std::vector<std::string>{"itemAni0"}));
        // Offered again: it can now go onto the cake.
        decorate(0);
        EXPECT_TRUE(d->buttonEnabled(1));
        freshEngine();
    }
}

// The top strip is only drawn in this scene: a decoration carried over it stays in the finger.
TEST_F(CakeDecorationTest, ADecorationCarriedOverTheTopStripStaysInTheFinger) {
    startPlaying();
    auto* d = deco();
    Node* b = d->decoButton(0);
    ASSERT_NE(d->topStrip(), nullptr);
    touch(Phase::Began, centre(b));
    touch(Phase::Moved, centre(d->topStrip()));
    ASSERT_TRUE(overlaps(b, d->topStrip()));
    EXPECT_TRUE(d->buttonDragging(0));
    EXPECT_FALSE(d->touchLocked());
    touch(Phase::Moved, centre(d->dropTarget()));
    EXPECT_FALSE(d->buttonEnabled(0));
    EXPECT_FALSE(b->isVisible());  // dropped onto the cake
}

// ---- the grid, the toppings and the tick ----

TEST_F(CakeDecorationTest, TheToppingButtonIsTappedAndBringsTheGridIn) {
    startPlaying();
    auto* d = deco();
    Rect screen(0, 0, 960, 640);
    auto gridOffScreen = [&] {
        for (int j = 0; j < 4; ++j)
            if (worldBox(d->gridCell(j)).intersects(screen)) return false;
        return true;
    };
    // Out of every finger's reach until it comes in.
    EXPECT_TRUE(gridOffScreen());
    for (int k = 0; k < 4; ++k) {
        decorate(k);
        EXPECT_TRUE(gridOffScreen()) << k;
    }
    size_t from = trace_.size();
    Node* btn4 = d->decoButton(4);
    Vec2 where = btn4->position();
    touch(Phase::Began, centre(btn4));
    EXPECT_FALSE(btn4->isVisible());
    EXPECT_TRUE(d->touchLocked());
    EXPECT_FALSE(d->buttonEnabled(4));
    touch(Phase::Moved, centre(d->dropTarget()));  // never dragged
    touch(Phase::Ended, centre(d->dropTarget()));
    EXPECT_EQ(btn4->position(), where);
    EXPECT_EQ(anims(from), (std::vector<std::string>{"itemEmpty4", "GridCome"}));
    EXPECT_EQ(effects(from), (std::vector<std::string>{"sounds/selection.mp3"}));
    frames(30);
    EXPECT_TRUE(d->touchLocked());
    frames(1);
    EXPECT_FALSE(d->touchLocked());
    for (int j = 0; j < 4; ++j) {
        Rect box = worldBox(d->gridCell(j));
        EXPECT_TRUE(screen.contains(box.origin) && screen.contains({box.maxX(), box.maxY()})) << j;
    }
}

TEST_F(CakeDecorationTest, ToppingsReplaceEachOtherAndTheTickConfirms) {
    startPlaying(4);
    auto* d = deco();
    decorateAll();
    openGrid();
    EXPECT_FALSE(d->tickEnabled());

    const int cells[] = {0, 2, 3};  // the child tries toppings in turn
    for (int j : cells) {
        SCOPED_TRACE(j);
        size_t from = trace_.size();
        tapAt(centre(d->gridCell(j)));
        long chosen = frame();
        EXPECT_EQ(d->toppingNode()->imageName(), "CakeDecoTop/CakeTop4/" + std::to_string(j + 1) + ".png");
        EXPECT_TRUE(d->toppingNode()->isVisible());
        EXPECT_TRUE(d->touchLocked());
        EXPECT_EQ(effects(from), (std::vector<std::string>{"sounds/completion.mp3"}));
        // A second topping in the same second is refused.
        tapAt(centre(d->gridCell((j + 1) % 4)));
        EXPECT_EQ(d->toppingNode()->imageName(), "CakeDecoTop/CakeTop4/" + std::to_string(j + 1) + ".png");
        frames(30);
        EXPECT_TRUE(d->touchLocked());
        frames(1);
        EXPECT_FALSE(d->touchLocked());
        EXPECT_EQ(frameOf("effect", "file", "sounds/Exp/", from), chosen + 30);
        EXPECT_TRUE(d->celebrationEmitter()->isActive());
        EXPECT_TRUE(d->tickEnabled());
        EXPECT_TRUE(d->tickButton()->isVisible());
        EXPECT_TRUE(d->cameraButton()->isVisible());
    }

    // The tick: the grid goes, 2 s locked, then praise, the congratulation and the done panel.
    size_t from = trace_.size();
    tapAt(centre(d->tickButton()));
    long tick = frame();
    EXPECT_FALSE(d->tickButton()->isVisible());
    EXPECT_FALSE(d->tickEnabled());
    EXPECT_TRUE(d->touchLocked());
    EXPECT_EQ(anims(from), (std::vector<std::string>{"GridOut"}));
    frames(60);
    EXPECT_TRUE(d->touchLocked());
    EXPECT_FALSE(d->donePanel()->isVisible());
    EXPECT_FALSE(d->replyEnabled());
    frames(1);
    EXPECT_FALSE(d->touchLocked());
    EXPECT_TRUE(d->donePanel()->isVisible());
    EXPECT_TRUE(d->replyEnabled());
    EXPECT_TRUE(d->doneHomeEnabled());
    EXPECT_EQ(frameOf("effect", "file", "sounds/Exp/", from), tick + 60);
    EXPECT_EQ(frameOf("effect", "file", "sounds/congratulation2.mp3", from), tick + 60);
    EXPECT_TRUE(d->cameraButton()->isVisible());
    // The grid has gone out of reach, and the tick does not answer again.
    frames(30);
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(worldBox(d->gridCell(j)).intersects(Rect(0, 0, 960, 640))) << j;
    from = trace_.size();
    d->tickButton()->setVisible(true);  // even if it showed, the tick is spent
    tapAt(centre(d->tickButton()));
    EXPECT_TRUE(anims(from).empty());
}

// ---- the photo ----

TEST_F(CakeDecorationTest, ThePhotoHidesTheButtonsWritesTheFileAndRestoresThem) {
    startPlaying();
    auto* d = deco();
    decorateAll();
    openGrid();
    size_t from = trace_.size();
    tapAt({765, 550});  // the camera is hidden before the first topping: nothing happens
    EXPECT_TRUE(effects(from).empty());
    frames(2);
    EXPECT_TRUE(parsed("capture", from).empty());
    chooseCell(0);
    ASSERT_TRUE(d->cameraButton()->isVisible());

    std::string path = Engine::get().files().writablePath() + GamePlaySceneCakeDecoration::kPhotoFile;
    auto takePhoto = [&] {
        size_t at = trace_.size();
        tapAt(centre(d->cameraButton()));
        EXPECT_EQ(storeWrites().back(), "touchState=false");
        EXPECT_EQ(effects(at), (std::vector<std::string>{"sounds/camera.mp3", "sounds/completion.mp3"}));
        EXPECT_FALSE(d->homeButton()->isVisible());
        EXPECT_FALSE(d->cameraButton()->isVisible());
        EXPECT_FALSE(d->soundMenu()->isVisible());
        EXPECT_FALSE(d->soundMenu()->isEnabled());
        frames(1);  // this frame is drawn into the picture
        auto captures = parsed("capture", at);
        ASSERT_EQ(captures.size(), 1u);
        EXPECT_EQ(captures[0]["file"], "GalleryImageName.png");
        EXPECT_TRUE(captures[0]["ok"].get<bool>());
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_FALSE(d->homeButton()->isVisible());
        frames(1);  // then the handler, on the main thread
        EXPECT_EQ(storeWrites().back(), "touchState=true");
        EXPECT_TRUE(d->homeButton()->isVisible());
        EXPECT_TRUE(d->cameraButton()->isVisible());
        EXPECT_TRUE(d->soundMenu()->isVisible());
        EXPECT_TRUE(d->soundMenu()->isEnabled());
    };
    takePhoto();
    // Every photo replaces the last one.
    std::ofstream(path) << "old";
    takePhoto();
    EXPECT_GT(std::filesystem::file_size(path), 3u);
    // The camera stays available in the done phase.
    tapAt(centre(d->tickButton()));
    frames(61);
    ASSERT_TRUE(d->donePanel()->isVisible());
    takePhoto();
}

TEST_F(CakeDecorationTest, APhotoFinishingAfterTheSceneHasGoneRestoresNothing) {
    startPlaying();
    reachDone();
    std::weak_ptr<Node> old = deco()->shared_from_this();
    tapAt(centre(deco()->cameraButton()));
    director().replaceScene(Scene::create(), 0);
    frames(3);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(parsed("capture").size(), 1u);
    EXPECT_EQ(storeWrites().back(), "touchState=false");
}

// ---- the frame buttons and the done panel ----

TEST_F(CakeDecorationTest, HomeLeavesHalfASecondLaterAndTouchesStillCountMeanwhile) {
    startPlaying();
    auto* d = deco();
    size_t from = trace_.size();
    tapAt(centre(d->homeButton()));
    long home = frame();
    EXPECT_EQ(storeWrites().back(), "touchState=false");
    EXPECT_TRUE(effects(from).empty());
    // Still handled in the half second: the first decoration is picked up and goes home.
    touch(Phase::Began, centre(d->decoButton(0)));
    EXPECT_TRUE(d->buttonDragging(0));
    touch(Phase::Ended, centre(d->decoButton(0)));
    frames(16);
    auto scenes = parsed("scene", from);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["name"], "GamePlaySceneCakeSelection");
    EXPECT_EQ(scenes[0]["f"].get<long>(), home + 15);
    std::vector<long> selections;
    for (auto& e : parsed("effect", from))
        if (e["file"] == "sounds/selection.mp3") selections.push_back(e["f"].get<long>());
    EXPECT_EQ(selections, (std::vector<long>{home, home + 15}));  // the pick-up, then the leaving
    EXPECT_EQ(parsed("effect_stop_all", from).size(), 1u);
}

TEST_F(CakeDecorationTest, TheDonePanelButtonsAnswerOnlyAtTheEnd) {
    struct Case {
        const char* button;
        const char* leadsTo;
    };
    const Case cases[] = {{"reply", "GamePlaySceneCakeDecoration"}, {"home1", "GamePlaySceneCakeSelection"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        startPlaying(2);
        auto* d = deco();
        Node* button = std::string(c.button) == "reply" ? d->replyButton() : d->doneHomeButton();
        ASSERT_NE(button, nullptr);
        // While the panel is hidden its buttons do nothing.
        size_t from = trace_.size();
        tapAt(centre(button));
        frames(20);
        EXPECT_TRUE(parsed("scene", from).empty());
        EXPECT_TRUE(effects(from).empty());

        reachDone();
        from = trace_.size();
        tapAt(centre(button));
        auto scenes = parsed("scene", from);
        ASSERT_EQ(scenes.size(), 1u);  // the next scene enters as the fade starts
        EXPECT_EQ(scenes[0]["name"], c.leadsTo);
        EXPECT_EQ(effects(from), (std::vector<std::string>{"sounds/selection.mp3"}));
        EXPECT_EQ(storeWrites().back(), "touchState=true");  // the new scene's exit dialog unlocks again
        frames(16);
        EXPECT_FALSE(director().inTransition());
        if (std::string(c.button) == "reply") {
            // A fresh decoration of the same flavour, from button 0.
            auto* again = deco();
            ASSERT_NE(again, nullptr);
            EXPECT_NE(again, d);
            EXPECT_EQ(again->flavour(), 2);
            EXPECT_FALSE(again->donePanel()->isVisible());
            EXPECT_FALSE(again->cameraButton()->isVisible());
            for (int i = 0; i < 5; ++i) EXPECT_TRUE(again->decoButton(i)->isVisible()) << i;
            frames(31);
            EXPECT_TRUE(again->buttonEnabled(0));
        }
        freshEngine();
    }
}

// ---- the script ----

TEST_F(CakeDecorationTest, TheScriptPlaysTheActivityToItsEnd) {
    start(3);
    playScript(std::string(CAKE_TEST_DIR) + "/scripts/cake_decoration.txt");
    // The story, in order, among the animations.
    const std::vector<std::string> story = {"itemAni0", "itemDrop0", "itemAni1", "itemDrop1", "itemAni2", "itemDrop2",
                                            "itemAni3", "itemDrop3", "itemAni4", "GridCome",  "GridOut"};
    auto played = anims();
    auto at = played.begin();
    for (const auto& name : story) {
        at = std::find(at, played.end(), name);
        ASSERT_NE(at, played.end()) << name;
    }
    auto fx = effects();
    for (const char* f : {"sounds/completion.mp3", "sounds/congratulation2.mp3", "sounds/camera.mp3"})
        EXPECT_NE(std::find(fx.begin(), fx.end(), f), fx.end()) << f;
    auto captures = parsed("capture");
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_TRUE(captures[0]["ok"].get<bool>());
    auto scenes = parsed("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]["name"], "GamePlaySceneCakeSelection");
}

}  // namespace
