// The cupcake and juice activity played through touches: the whole run with the timing of every reaction,
// touches that must be ignored, releases that send an item home (the mixer to its fixed place, the juice
// items to where they stood once they came in), the frame buttons, and the script that plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/backends/headless/HeadlessAudio.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/services/AudioEngine.h"
#include "game/activities/CupCakeMaking.h"
#include "game/assets/RequiredAssets.h"
#include "tests/support/GameFixture.h"
#include "tests/tools/RunCakegame.h"
#include "tests/support/TempAssets.h"

using namespace stage;
using namespace cake;
using Phase = EventDispatcher::TouchPhase;

namespace {

int framesOf(double seconds) { return static_cast<int>(std::lround(seconds * 30)); }

// Compares each axis with a tolerance of 0.01, since positions come out of float arithmetic during
// drags and glides.
bool near(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f; }

// What a reaction should show, each thing at its time after the touch that started it. The words are
// those of seen() below: "sound F", "loop-sound F", "stop", "praise", "burst", "anim N", "anim-loop N".
struct At {
    // Seconds after the touch; expected() turns them into whole frames.
    double s;
    std::string what;
};

// Writes a timeline in the form seen() returns, so the two lists can be compared directly: {0.5,
// "stop"} becomes "+15 stop". Sorting happens on the frame number before it becomes text,
// otherwise "+105" would come before "+15". Things in the same frame are ordered by their words,
// so their order within a frame is not checked.
std::vector<std::string> expected(const std::vector<At>& list) {
    std::vector<std::pair<int, std::string>> v;
    for (const auto& a : list) v.emplace_back(framesOf(a.s), a.what);
    std::sort(v.begin(), v.end());
    std::vector<std::string> out;
    for (auto& [f, w] : v) out.push_back("+" + std::to_string(f) + " " + w);
    return out;
}

const std::string kSelect = "sound sounds/selection.mp3";

// The batter reactions from the pick-up on: when each sound, praise, burst and hint comes.
std::vector<At> batterTimeline(int k) {
    // Puts the three things that happen in the touch's own frame in front of the rest: the
    // selection sound, the end of the item's hint and its drop animation.
    auto drop = [k](std::vector<At> rest) {
        std::vector<At> v = {{0, kSelect},
                             {0, "anim itemEmpty" + std::to_string(k)},
                             {0, "anim itemDrop" + std::to_string(k)}};
        v.insert(v.end(), rest.begin(), rest.end());
        return v;
    };
    // The reactions with a looped sound share this shape: the loop runs from 0.5 s to 3.5 s,
    // praise comes as it stops and the burst a second later. The tail holds what differs, at least
    // the next hint.
    auto pour = [&](const std::string& sound, std::vector<At> tail) {
        std::vector<At> v = {{0.5, "loop-sound " + sound}, {3.5, "stop"}, {3.5, "praise"}, {4.5, "burst"}};
        v.insert(v.end(), tail.begin(), tail.end());
        return drop(v);
    };
    // For the mixer, k = 6, this names itemAni7, the hint of the oven, so the batter chain runs
    // straight on into the door.
    const std::string next = "anim-loop itemAni" + std::to_string(k + 1);
    switch (k) {
        case 0: return pour("sounds/suger-pouring.mp3", {{6.5, next}});
        // The eggs have no loop and therefore no "stop": two single sounds, then praise and burst
        // together.
        case 1:
            return drop({{0.3333, "sound sounds/egg-crack.mp3"},
                         {1.3333, "sound sounds/drag.mp3"},
                         {2.3333, "burst"},
                         {2.3333, "praise"},
                         {4.3333, next}});
        case 2: return pour("sounds/suger-pouring.mp3", {{6.5, next}});
        case 3: return pour("sounds/oil-drop.mp3", {{6.5, next}});
        case 4: return pour("sounds/pouring-liquid.mp3", {{6.5, next}});
        case 5: return pour("sounds/pouring-liquid.mp3", {{6.5, "anim MixtureCome"}, {7.5, next}});
        default: return pour("sounds/mixer-sound.mp3", {{6.5, "anim RemoveAllitem"}, {9, next}});
    }
}
// Seconds from each drop to the next item's hint. Each value has to equal the time of the last
// entry in batterTimeline(k), because the tests use it to decide how far to step.
const std::array<double, 7> kBatterTotal = {6.5, 4.3333, 6.5, 6.5, 6.5, 7.5, 9};

// Same form as the batter timeline, for juice items 0 to 2. The machine, item 3, is tapped and not
// dropped, so its sequence is written out in the full run instead.
std::vector<At> juiceTimeline(int j) {
    std::vector<At> v = {{0, kSelect},
                         {0, "anim juiceitemEmpty" + std::to_string(j)},
                         {0, "anim juiceitemDrop" + std::to_string(j)}};
    const std::string next = "anim-loop juiceitemAni" + std::to_string(j + 1);
    std::vector<At> rest;
    if (j == 0) rest = {{1, "sound sounds/drag.mp3"}, {2.5, "burst"}, {2.5, "praise"}, {3.5, next}};
    if (j == 1)
        rest = {{0.5, "loop-sound sounds/pouring-liquid.mp3"},
                {3.5, "stop"},
                {3.5, "praise"},
                {4.5, "burst"},
                {5.5, next}};
    if (j == 2)
        rest = {{0.5, "loop-sound sounds/suger-pouring.mp3"},
                {3.5, "stop"},
                {3.5, "praise"},
                {4.5, "burst"},
                {6.5, next}};
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}
// Seconds from each juice drop to the next hint; keep them equal to the time of the "next" entry
// in juiceTimeline(j).
const std::array<double, 3> kJuiceTotal = {3.5, 5.5, 6.5};

class CupcakeTest : public testing_support::GameFixture {
protected:
    // The extra folder is added first so that a changed scene file is found before the pack's own,
    // and both come before createScene(), which needs the files. The checks at the end let the
    // tests use the item and dummy pointers without testing them again.
    void SetUp() override {
        GameFixture::SetUp();
        if (!extraSearchPath().empty()) Engine::get().files().addSearchPath(extraSearchPath());
        for (auto& d : assetSearchPaths()) Engine::get().files().addSearchPath(d);
        Engine::get().director().runWithScene(GamePlaySceneCupCakeMaking::createScene());
        ASSERT_NE(cup(), nullptr);
        for (int i = 0; i < 8; ++i) ASSERT_NE(cup()->item(i), nullptr) << i;
        for (int j = 0; j < 4; ++j) ASSERT_NE(cup()->juiceItem(j), nullptr) << j;
        ASSERT_NE(cup()->bowlDummy(), nullptr);
        ASSERT_NE(cup()->jugDummy(), nullptr);
    }
    // A folder searched before the pack, for tests that change a scene file.
    virtual std::string extraSearchPath() const { return ""; }

    // The running cupcake layer; null once another scene runs.
    GamePlaySceneCupCakeMaking* cup() { return dynamic_cast<GamePlaySceneCupCakeMaking*>(layer()); }

    // Frames, watching the celebration emitter: the trace does not report bursts, the emitter's start does.
    void step(int n) {
        // Advances one frame at a time, because a burst shows only as the emitter going from
        // inactive to active; a longer jump could miss that edge. A restart while the emitter is
        // still active is not counted as a new burst.
        for (int i = 0; i < n; ++i) {
            frames(1);
            auto* c = cup();
            bool on = c && c->celebrationEmitter() && c->celebrationEmitter()->isActive();
            // The frame counter has already moved on after frames(1), so the burst belongs to the
            // frame before it.
            if (on && !bursting_) bursts_.push_back(frame() - 1);
            bursting_ = on;
        }
    }
    // Runs frames 0 to 30. The intro step comes at one second, frame 30, so stepping 30 would stop
    // just short of it.
    void intro() { step(31); }

    // Everything the trace (and the emitter) showed in frames from..to, as "+offset what", sorted.
    std::vector<std::string> seen(long from, long to) const {
        // Both ends of the range are included. Trace lines that do not parse as JSON are skipped,
        // and so are events with no word in the list above, such as scene changes.
        std::vector<std::pair<long, std::string>> v;
        for (const auto& line : trace_) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            long f = j["f"].get<long>();
            if (f < from || f > to) continue;
            std::string ev = j["ev"].get<std::string>();
            if (ev == "anim") {
                v.emplace_back(f, (j["loop"].get<bool>() ? "anim-loop " : "anim ") + j["name"].get<std::string>());
            } else if (ev == "effect") {
                std::string file = j["file"].get<std::string>();
                // Any sound from this folder is reported as "praise", so the expected lists need
                // not know which file was played.
                if (file.rfind("sounds/Exp/", 0) == 0) v.emplace_back(f, "praise");
                else v.emplace_back(f, (j["loop"].get<bool>() ? "loop-sound " : "sound ") + file);
            } else if (ev == "effect_stop_all") {
                v.emplace_back(f, "stop");
            }
        }
        for (long b : bursts_)
            if (b >= from && b <= to) v.emplace_back(b, "burst");
        // Offsets are taken and sorted as numbers before they become text, in the same way as in
        // expected().
        for (auto& [f, w] : v) f -= from;
        std::sort(v.begin(), v.end());
        std::vector<std::string> out;
        for (auto& [f, w] : v) out.push_back("+" + std::to_string(f) + " " + w);
        return out;
    }
    // Counts over the whole trace, so a test takes the count before a touch and compares it
    // afterwards.
    size_t selections() const { return find({"\"ev\":\"effect\"", "\"file\":\"sounds/selection.mp3\""}).size(); }
    size_t anims() const { return events("anim").size(); }
    size_t scenes(const std::string& name) const { return find({"\"ev\":\"scene\"", "\"" + name + "\""}).size(); }

    // Picks the item up and moves the finger straight onto the target: the drop happens on that move.
    void dropOnto(Node* item, Node* target) {
        // The target's centre is read before the touch begins. As the drop happens on the move,
        // the final release finds nothing held.
        Vec2 to = centre(target);
        touch(Phase::Began, centre(item));
        touch(Phase::Moved, to);
        touch(Phase::Ended, to);
    }
    void dropBatter(int k) { dropOnto(cup()->item(k), cup()->bowlDummy()); }
    void dropJuice(int j) { dropOnto(cup()->juiceItem(j), cup()->jugDummy()); }
    void tapNode(Node* n) {
        Vec2 p = centre(n);
        tap(p.x, p.y);
    }

    // Plays the batter items before k, each as soon as it is hinted.
    void mixUpTo(int k) {
        // The extra frame is needed because the hint comes at offset n and step(n) covers only
        // offsets 0 to n - 1. For item 0, 6.5 s is 195 frames, so 196 are stepped and item 1 is
        // active when the loop comes round.
        for (int i = 0; i < k; ++i) {
            ASSERT_TRUE(cup()->itemActive(i)) << i;
            dropBatter(i);
            step(framesOf(kBatterTotal[i]) + 1);
        }
    }
    // The batter, the door and the bake: the juice chain then waits for its first item.
    void bake() {
        // An ASSERT in a helper returns from that helper alone; this wrapper makes bake() stop as
        // well instead of tapping an oven that is not ready.
        ASSERT_NO_FATAL_FAILURE(mixUpTo(7));
        // The same node is tapped twice: the first tap opens the door and takes 4 s, the second
        // starts the bake, whose last step at 9.8333 s hints the first juice item.
        tapNode(cup()->item(7));
        step(framesOf(4) + 1);
        tapNode(cup()->item(7));
        step(framesOf(9.8333) + 1);
        ASSERT_TRUE(cup()->juiceActive(0));
    }

    // Frame numbers on the same clock as the trace's "f", so seen() can merge the two.
    std::vector<long> bursts_;
    // Whether the emitter was active after the previous frame; step() needs it to find the start
    // of a burst.
    bool bursting_ = false;
};

TEST_F(CupcakeTest, PlaysFromTheIntroToTheWobblingNextButtonWithEveryReactionOnTime) {
    // Before the intro nothing answers but the frame buttons.
    tapNode(cup()->item(0));
    // After these 30 frames the intro step is still one frame away, so the second tap is also too
    // early. The list checked below has no selection sound, which shows that both taps were
    // ignored.
    step(30);
    tapNode(cup()->item(0));
    EXPECT_FALSE(cup()->itemDragging(0));
    step(1);
    EXPECT_EQ(seen(0, 30), expected({{0, "sound sounds/startSP.mp3"},
                                     {0, "anim-loop Breathing"},
                                     {1, "anim-loop MainAni"},
                                     {1, "anim-loop itemAni0"}}));
    ASSERT_TRUE(cup()->itemActive(0));

    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE("batter item " + std::to_string(k));
        long t = frame();
        dropBatter(k);
        // The item goes inactive in the frame of the drop, so it cannot be picked up again while
        // its reaction runs.
        EXPECT_FALSE(cup()->itemActive(k));
        EXPECT_FALSE(cup()->itemDragging(k));
        // The dropped item stays where the finger left it.
        EXPECT_TRUE(near(cup()->item(k)->position(), centre(cup()->bowlDummy())));
        // Pins the hand-over to one frame: after n frames the next item is still inactive, and one
        // more makes it active.
        int n = framesOf(kBatterTotal[k]);
        step(n);
        EXPECT_FALSE(cup()->itemActive(k + 1));
        step(1);
        EXPECT_EQ(seen(t, t + n), expected(batterTimeline(k)));
        ASSERT_TRUE(cup()->itemActive(k + 1));
    }
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(cup()->item(i)->isVisible()) << "no batter item is hidden";

    // The oven door; taps during its sequence do nothing.
    long t = frame();
    tapNode(cup()->item(7));
    // A second into the 120-frame door sequence. A tap that was answered would add another
    // selection sound to the exact list below.
    step(30);
    tapNode(cup()->item(7));
    // Thirty frames are already used, so 91 remain to reach offset 120, where the oven is hinted
    // again.
    step(framesOf(4) - 30 + 1);
    EXPECT_EQ(seen(t, t + framesOf(4)), expected({{0, kSelect},
                                                  {0, "anim DoorOpen"},
                                                  {0, "sound sounds/Microwavedoorclose.mp3"},
                                                  {2, "burst"},
                                                  {2, "praise"},
                                                  {4, "anim-loop OvenButtonAni"}}));
    // The state has moved from 0 to 1, which is how the same node can answer its next tap with the
    // bake.
    EXPECT_EQ(cup()->ovenState(), 1);
    ASSERT_TRUE(cup()->itemActive(7));

    // The bake; no juice item answers before it ends, even once the juice things have come in.
    t = frame();
    tapNode(cup()->item(7));
    // At 255 frames the "itemComing" animation, started at 235, has been playing for 20 frames,
    // yet the juice chain opens only at 295.
    step(framesOf(8.5));
    tapNode(cup()->juiceItem(0));
    EXPECT_FALSE(cup()->juiceDragging(0));
    step(framesOf(9.8333) - framesOf(8.5) + 1);
    EXPECT_EQ(seen(t, t + framesOf(9.8333)), expected({{0, kSelect},
                                                       {0, "anim OvenRun"},
                                                       {0, "sound sounds/MicrowaveSounds.mp3"},
                                                       {3, "stop"},
                                                       {3.3333, "sound sounds/Microwavedoorclose.mp3"},
                                                       {4.3333, "burst"},
                                                       {4.3333, "praise"},
                                                       {6.3333, "anim RemoveOven"},
                                                       {7.8333, "anim itemComing"},
                                                       {9.8333, "anim-loop juiceitemAni0"}}));
    EXPECT_FALSE(cup()->touchLocked());
    ASSERT_TRUE(cup()->juiceActive(0));
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(cup()->itemActive(i)) << "the oven and batter are done: " << i;
    // The count already includes both oven taps, so it is compared with itself and not with zero.
    size_t before = selections();
    tapNode(cup()->item(7));
    EXPECT_EQ(selections(), before) << "the oven never answers again";

    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("juice item " + std::to_string(j));
        t = frame();
        dropJuice(j);
        EXPECT_FALSE(cup()->juiceActive(j));
        int n = framesOf(kJuiceTotal[j]);
        // The same one-frame check as for the batter: nothing is active at n frames, the next item
        // is at n + 1.
        step(n);
        EXPECT_FALSE(cup()->juiceActive(j + 1));
        step(1);
        EXPECT_EQ(seen(t, t + n), expected(juiceTimeline(j)));
        ASSERT_TRUE(cup()->juiceActive(j + 1));
    }

    // The machine works once; 12.5 s after its tap the next button starts to wobble.
    Node* next = cup()->nextButton();
    t = frame();
    tapNode(cup()->juiceItem(3));
    EXPECT_FALSE(cup()->juiceActive(3));
    // Tapped again while the machine runs; the list below has room for just one selection sound.
    step(30);
    tapNode(cup()->juiceItem(3));
    // Together with the 30 frames above this makes 375, the last moment at which the button must
    // still be at rest. The next frame starts its action.
    step(framesOf(12.5) - 30);
    EXPECT_EQ(next->numberOfRunningActions(), 0u);
    step(1);
    EXPECT_EQ(seen(t, t + framesOf(12.5)), expected({{0, kSelect},
                                                     {0, "anim MachineRun"},
                                                     {0, "loop-sound sounds/grander.mp3"},
                                                     {3, "stop"},
                                                     {4, "burst"},
                                                     {6, "anim Removeitem"},
                                                     {8, "anim JuiceDropinGlass"},
                                                     {8.5, "loop-sound sounds/pouring-liquid.mp3"},
                                                     {11.5, "stop"},
                                                     {11.5, "burst"},
                                                     {11.5, "praise"}}));
    EXPECT_EQ(next->numberOfRunningActions(), 1u);
    // Half a second into the wobble the button has moved to the right of x = 40 while its height
    // is unchanged, so the motion is sideways.
    step(15);
    EXPECT_GT(next->position().x, 40.f);
    EXPECT_FLOAT_EQ(next->position().y, 320.f);
    for (int j = 0; j < 4; ++j) EXPECT_FALSE(cup()->juiceActive(j)) << j;

    // The next button leads to the decoration.
    tapNode(next);
    // Gives the change of scene time to take place.
    step(20);
    EXPECT_EQ(scenes("GamePlaySceneCakeDecoration"), 1u);
}

TEST_F(CupcakeTest, ItemsOtherThanTheHintedOneIgnoreTouches) {
    // Leaves item 0 as the one hinted item, so the cases below are out of turn.
    intro();
    struct Case {
        const char* name;
        Node* item;
        Node* target;
    };
    const Case cases[] = {
        {"eggs, not yet hinted", cup()->item(1), cup()->bowlDummy()},
        {"oil", cup()->item(3), cup()->bowlDummy()},
        {"mixer", cup()->item(6), cup()->bowlDummy()},
        {"oven", cup()->item(7), cup()->bowlDummy()},
        {"juice machine, before the bake", cup()->juiceItem(3), cup()->jugDummy()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 home = c.item->position();
        // A pick-up would play the selection sound and start an animation, so both counts standing
        // still show that the touch was refused from the start.
        size_t sounds = selections(), played = anims();
        dropOnto(c.item, c.target);
        step(1);
        EXPECT_EQ(selections(), sounds);
        EXPECT_EQ(anims(), played);
        EXPECT_TRUE(near(c.item->position(), home));
        EXPECT_FALSE(cup()->touchLocked());
    }
    EXPECT_EQ(cup()->ovenState(), 0);
    // During a reaction the dropped item and the next one are inert too.
    dropBatter(0);
    // Five frames into a reaction of 195, long before item 1 is hinted.
    step(5);
    // Taken after the first drop so that its own selection sound is already in the count.
    size_t sounds = selections();
    dropBatter(0);
    dropBatter(1);
    EXPECT_EQ(selections(), sounds);
    EXPECT_FALSE(cup()->itemDragging(1));
}

// A release before any overlap, a drag into the top strip, a cancelled touch: the item glides home in
// 0.3 s, touches are refused meanwhile, then its hint plays again and it can be picked up once more.
enum class Release { TapInPlace, ThroughTheStripToTheBowl, Cancelled };
// Serves both the generated test names and the failure messages, so the words have to be valid in
// an identifier.
std::string releaseName(Release r) {
    switch (r) {
        case Release::TapInPlace: return "TapInPlace";
        case Release::ThroughTheStripToTheBowl: return "ThroughTheStripToTheBowl";
        default: return "Cancelled";
    }
}
// The test framework picks this overload up by the type of its argument and prints the name in
// place of a raw value.
void PrintTo(Release r, std::ostream* os) { *os << releaseName(r); }

class CupcakeReleaseTest : public CupcakeTest, public ::testing::WithParamInterface<Release> {};

TEST_P(CupcakeReleaseTest, SendsTheItemHome) {
    intro();
    Node* item = cup()->item(0);
    Vec2 home = cup()->itemHome(0);
    ASSERT_TRUE(near(item->position(), home));
    Vec2 start = centre(item);
    long t = frame();
    touch(Phase::Began, start);
    ASSERT_TRUE(cup()->itemDragging(0));
    switch (GetParam()) {
        // No move at all: the release alone has to send the item home.
        case Release::TapInPlace: touch(Phase::Ended, start); break;
        case Release::ThroughTheStripToTheBowl:
            // The height of 600 lies in the top strip. The drag ends on this move, so the moves
            // over the bowl that follow must not count as a drop.
            touch(Phase::Moved, {start.x, 600});
            EXPECT_TRUE(cup()->touchLocked()) << "sent home on the move that touched the strip";
            touch(Phase::Moved, centre(cup()->bowlDummy()));
            touch(Phase::Ended, centre(cup()->bowlDummy()));
            break;
        case Release::Cancelled:
            // A point away from the bowl, so the cancel comes before any drop.
            touch(Phase::Moved, {300, 300});
            touch(Phase::Cancelled, {300, 300});
            break;
    }
    EXPECT_FALSE(cup()->itemDragging(0));
    EXPECT_TRUE(cup()->touchLocked());
    // The glide takes 0.3 s, or 9 frames. The steps of 5, 4 and 1 cover offsets 0 to 9: locked
    // after the first two, free after the last.
    step(5);
    size_t sounds = selections();
    tapNode(item);
    EXPECT_EQ(selections(), sounds) << "touches are refused while the item travels";
    step(4);
    EXPECT_TRUE(cup()->touchLocked());
    step(1);
    EXPECT_FALSE(cup()->touchLocked());
    EXPECT_TRUE(near(item->position(), home));
    // The three ways of letting go leave the same trace: pick-up, hint ended, hint back at frame
    // 9, and no drop animation.
    EXPECT_EQ(seen(t, t + 9), expected({{0, kSelect}, {0, "anim itemEmpty0"}, {0.3, "anim-loop itemAni0"}}));
    EXPECT_TRUE(cup()->itemActive(0));
    dropBatter(0);
    EXPECT_FALSE(cup()->itemActive(0)) << "picked up again and dropped";
}

INSTANTIATE_TEST_SUITE_P(Releases, CupcakeReleaseTest,
                         ::testing::Values(Release::TapInPlace, Release::ThroughTheStripToTheBowl,
                                           Release::Cancelled),
                         [](const auto& info) { return releaseName(info.param); });

// The background with the mixer standing somewhere else than its return point.
class CupcakeMovedMixerTest : public CupcakeTest {
protected:
    // Copies the pack's scene file with one change, the position of item6 inside CupCakeBg. It is
    // written in the constructor because SetUp() loads the scene and needs the file in place by
    // then.
    CupcakeMovedMixerTest() {
        std::ifstream in(std::string(CAKE_ASSET_DIR) + "/scenes/CupcakejuiceMaking.csb");
        auto doc = nlohmann::json::parse(in);
        for (auto& area : doc["root"]["children"])
            if (area.value("name", "") == "CupCakeBg")
                for (auto& n : area["children"])
                    if (n.value("name", "") == "item6") n["position"] = {620, 100};
        files_.write("CupcakejuiceMaking.csb", doc.dump());
    }
    std::string extraSearchPath() const override { return files_.path(); }
    // Held by the fixture so that the folder stays available for as long as the scene may read
    // from it.
    testing_support::TempAssets files_;
};

TEST_F(CupcakeMovedMixerTest, MixerReturnsToItsFixedPlaceWhereverTheFileStandsIt) {
    intro();
    // Confirms that the changed file is the one in use; without this the check at the end could
    // pass on the pack's own layout.
    ASSERT_TRUE(near(cup()->item(6)->position(), {620, 100}));
    // Plays items 0 to 5, after which the mixer, item 6, is hinted and can be picked up.
    ASSERT_NO_FATAL_FAILURE(mixUpTo(6));
    Vec2 p = centre(cup()->item(6));
    touch(Phase::Began, p);
    touch(Phase::Moved, {300, 300});
    touch(Phase::Ended, {300, 300});
    // Ten frames cover the 9-frame glide. The mixer must then stand at its fixed point and not at
    // (620, 100), where the file put it.
    step(10);
    EXPECT_TRUE(near(cup()->item(6)->position(), {113.84f, 86.87f}));
}

// A juice timeline whose "itemComing" brings the oranges in from elsewhere; it has no other animation, so
// nothing moves the oranges after they have come in.
class CupcakeMovingJuiceTest : public CupcakeTest {
protected:
    // The keys move item0 from (200, 460) to (260, 420) over 30 frames, so the place where it
    // starts and the place where it arrives can be told apart.
    CupcakeMovingJuiceTest() {
        files_.write("CupJuiceMaking.csb", R"({
          "root": {"name": "CupJuiceMaking", "size": [960, 640]},
          "timeline": {"fps": 30, "duration": 30,
            "animations": [{"name": "itemComing", "start": 0, "end": 30}],
            "tracks": [
              {"node": "item0", "property": "position",
               "keys": [{"frame": 0, "value": [200, 460]}, {"frame": 30, "value": [260, 420]}]},
              {"node": "item0", "property": "scale",
               "keys": [{"frame": 0, "value": 0.0}, {"frame": 18, "value": 1.0}]}]}})");
    }
    std::string extraSearchPath() const override { return files_.path(); }
    testing_support::TempAssets files_;
};

TEST_F(CupcakeMovingJuiceTest, JuiceItemsReturnToWhereTheyStoodWhenTheBakeEnded) {
    intro();
    // Before the bake the oranges stand at the first key's position, not yet at the place they
    // will return to.
    EXPECT_TRUE(near(cup()->juiceItem(0)->position(), {200, 460}));
    ASSERT_NO_FATAL_FAILURE(bake());
    const Vec2 arrived(260, 420);
    // The home is taken once the items have come in. Had it been read when the scene loaded, it
    // would be (200, 460) and the returns below would miss.
    EXPECT_TRUE(near(cup()->juiceHome(0), arrived));

    struct Gesture {
        const char* name;
        Vec2 via;
        bool thenOverTheJug;  // after the strip the finger goes on over the jug: nothing is dropped
    };
    // Both gestures use the same item without a new scene, so the second one also shows that the
    // first left it home, unlocked and ready.
    for (const Gesture& g :
         {Gesture{"released off the jug", {300, 300}, false}, Gesture{"into the top strip", {260, 600}, true}}) {
        SCOPED_TRACE(g.name);
        long t = frame();
        touch(Phase::Began, arrived);
        ASSERT_TRUE(cup()->juiceDragging(0));
        touch(Phase::Moved, g.via);
        if (g.thenOverTheJug) touch(Phase::Moved, centre(cup()->jugDummy()));
        // The release is given at the via point even after the pass over the jug; by then the item
        // is already on its way home.
        touch(Phase::Ended, g.via);
        EXPECT_TRUE(cup()->touchLocked());
        step(10);
        EXPECT_FALSE(cup()->touchLocked());
        EXPECT_TRUE(near(cup()->juiceItem(0)->position(), arrived));
        EXPECT_EQ(seen(t, t + 9), expected({{0, kSelect}})) << "the file has no juice hint to play";
        EXPECT_TRUE(cup()->juiceActive(0));
    }
    dropOnto(cup()->juiceItem(0), cup()->jugDummy());
    EXPECT_FALSE(cup()->juiceActive(0)) << "it can still be dropped";
}

// Both buttons lead to the decoration, in every phase; only home stops the pending sequence, and a looped
// sound that the sequence starts during the fade does not outlive the scene.
struct ButtonCase {
    const char* name;
    bool home;
    bool midReaction;  // pressed 5 frames after item 0's drop, before its pour sound (at 15 frames)
};

// Prints the case's name in failure messages.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class CupcakeButtonTest : public CupcakeTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CupcakeButtonTest, LeadsToTheDecoration) {
    const ButtonCase& c = GetParam();
    // The frame that later offsets are counted from; in the mid-reaction cases it is moved to the
    // frame of the drop.
    long t = frame();
    if (c.midReaction) {
        intro();
        t = frame();
        dropBatter(0);
        step(5);
    }
    // The cast gives both branches of the conditional one pointer type.
    tapNode(c.home ? static_cast<Node*>(cup()->homeButton()) : cup()->nextButton());
    // In the mid-reaction cases this reaches offset 25 from the drop, beyond the pour sound due at
    // 15, so that sound had its chance to start.
    step(20);
    EXPECT_EQ(scenes("GamePlaySceneCakeDecoration"), 1u);
    // The cast in cup() yields null once the decoration is the running scene.
    EXPECT_EQ(cup(), nullptr);
    // find() gives positions in trace_, which is why the result can be used as an index below.
    auto pours = find({"\"ev\":\"effect\"", "sounds/suger-pouring.mp3"});
    if (!c.midReaction) {
        EXPECT_TRUE(find({"\"ev\":\"anim\"", "\"name\":\"itemAni0\""}).empty()) << "left before the intro";
    } else if (c.home) {
        EXPECT_TRUE(pours.empty()) << "home stops the reaction";
    } else {
        ASSERT_EQ(pours.size(), 1u) << "the reaction goes on through the fade";
        auto pour = nlohmann::json::parse(trace_[pours[0]]);
        // Pressing next did not shift the reaction: the pour still starts 0.5 s after the drop.
        EXPECT_EQ(pour["f"].get<long>(), t + 15);
        // Only the headless backend can say whether a single effect is still playing. The
        // reference cast throws if another backend is in use.
        auto& audio = dynamic_cast<HeadlessAudio&>(Engine::get().audio().backend());
        EXPECT_FALSE(audio.effectActive(pour["id"].get<unsigned>())) << "the looped pour left with the scene";
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, CupcakeButtonTest,
                         ::testing::Values(ButtonCase{"HomeAtOnce", true, false},
                                           ButtonCase{"NextAtOnce", false, false},
                                           ButtonCase{"HomeMidReaction", true, true},
                                           ButtonCase{"NextMidReaction", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the script ----

const char* kScript = CAKE_TEST_DIR "/scripts/cupcake_making.txt";
// Has to match the start of the marker line in the script. To the parser it is an ordinary
// comment.
const char* kOnScene = "# -- on the cupcake scene --";

// The script's lines from the marker on, run in-process on the scene the fixture started: the commands
// mean what they mean to `cakegame run`.
class CupcakeScriptTest : public CupcakeTest {
protected:
    // The first name may be anywhere in the scene, each later one must be a direct child of the
    // node before it: for "a/b", a is searched for in depth and b among a's children.
    Node* byPath(const std::string& path) {
        Node* n = nullptr;
        std::stringstream parts(path);
        for (std::string name; std::getline(parts, name, '/');)
            n = n ? n->getChildByName(name) : scene()->findDescendant(name);
        return n;
    }
    // Moves in equal steps, one per frame, with the last landing exactly on the goal: 0.5 s makes
    // 15 moves. A duration of zero still makes one, since the drop needs a move.
    void drag(Vec2 from, Vec2 to, double seconds) {
        touch(Phase::Began, from);
        int n = std::max(1, framesOf(seconds));
        for (int i = 1; i <= n; ++i) {
            touch(Phase::Moved, from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
            step(1);
        }
        touch(Phase::Ended, to);
    }
    void runFromMarker() {
        std::ifstream in(kScript);
        ASSERT_TRUE(in) << kScript;
        bool on = false;
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            // The marker starts with '#', so it has to be recognised before the next line strips
            // comments away.
            if (line.rfind(kOnScene, 0) == 0) on = true;
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string s; words >> s;) w.push_back(s);
            // Lines before the marker are skipped but still counted, so the number in a failure
            // message matches the script.
            if (!on || w.empty()) continue;
            SCOPED_TRACE("script line " + std::to_string(number));
            // at() and stod() throw on a missing or malformed argument, which fails the test
            // instead of playing on with a wrong value.
            auto num = [&](size_t i) { return std::stod(w.at(i)); };
            // A path that leads nowhere is recorded as a failure and the run goes on with the
            // point (0, 0), so one run can report several bad names.
            auto node = [&](size_t i) {
                Node* n = byPath(w.at(i));
                EXPECT_NE(n, nullptr) << w.at(i);
                return n ? centre(n) : Vec2();
            };
            // Times are in seconds and coordinates are scene points; a drag without a duration
            // takes half a second.
            if (w[0] == "wait") step(framesOf(num(1)));
            else if (w[0] == "tap") tap(float(num(1)), float(num(2)));
            else if (w[0] == "tap-node") tap(node(1).x, node(1).y);
            else if (w[0] == "drag-node") drag(node(1), node(2), w.size() > 3 ? num(3) : 0.5);
            else FAIL() << "command not understood here: " << w[0];
        }
        // Without this, a renamed marker would skip the whole script and the test would pass
        // having played nothing.
        ASSERT_TRUE(on) << "the script has no line " << kOnScene;
    }
};

TEST_F(CupcakeScriptTest, ScriptPlaysTheActivityToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(runFromMarker());
    for (const char* name : {"itemDrop0", "itemDrop6", "OvenRun", "itemComing", "juiceitemDrop2", "JuiceDropinGlass"})
        EXPECT_EQ(find({"\"ev\":\"anim\"", std::string("\"name\":\"") + name + "\""}).size(), 1u) << name;
    EXPECT_EQ(scenes("GamePlaySceneCakeDecoration"), 1u) << "the script ends on the next button";
}

// The same script from launch in the runner: the way to this scene, the activity, and on to the decoration.
TEST(CupcakeScriptRunner, RunsFromLaunchToTheDecoration) {
    // The trace is sent to standard output, and traceLines() picks it out of the captured text
    // below.
    auto r = cakegame_run::run(std::string("run ") + kScript + " --trace -");
    ASSERT_EQ(r.status, 0) << r.tail();
    auto lines = cakegame_run::traceLines(r.out);
    // Compares the full list in order, so a skipped, repeated or additional scene fails.
    EXPECT_EQ(cakegame_run::fieldOf(lines, "scene", "name"),
              (std::vector<std::string>{"Splash", "MainMenu", "GamePlaySceneCakeSelection", "GamePlayScenceSelection",
                                        "GamePlaySceneCupCakeMaking", "GamePlaySceneCakeDecoration"}));
    auto anims = cakegame_run::fieldOf(lines, "anim", "name");
    // The glass being filled is the last animation of the activity, so finding it shows the juice
    // chain was played through and not just left by a button.
    EXPECT_NE(std::find(anims.begin(), anims.end(), "JuiceDropinGlass"), anims.end());
}

}  // namespace
