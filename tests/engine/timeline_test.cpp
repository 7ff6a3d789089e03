/*
 * Plays a keyframed scene document through a running engine and checks node state after jumps and
 * played frames. The fixture writes the documents to temporary assets, starts the engine on them
 * and runs an empty scene. A test then builds the node tree and its player separately from the
 * same file and joins them with runAction. Jumps take effect at once, while play needs the root on
 * stage and frames() to advance it. The last test covers texture loading and release instead.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/timeline/SceneReader.h"
#include "engine/timeline/Timeline.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

using namespace stage;

namespace {

// Both animations share one run of frames. The position keys at 15 and 16 are equal, so exitIn
// ends in the pose exitOut starts from. Track paths are relative to the root: "text/no" descends
// by name and "" is the root itself.
const char* kPanel = R"({
  "root": {"name": "panel", "children": [
    {"name": "text", "position": [480, -400], "children": [
      {"name": "yes", "size": [100, 60], "position": [-120, 0]},
      {"name": "no", "size": [100, 60], "position": [120, 0], "visible": false}]},
    {"name": "later", "z": -1}, {"name": "earlier", "z": -1}]},
  "timeline": {"fps": 30,
    "animations": [{"name": "exitIn", "start": 0, "end": 15}, {"name": "exitOut", "start": 16, "end": 30}],
    "tracks": [
      {"node": "text", "property": "position",
       "keys": [{"frame": 0, "value": [480, -400], "ease": "cubicOut"}, {"frame": 15, "value": [480, 320]},
                {"frame": 16, "value": [480, 320]}, {"frame": 30, "value": [480, -400]}]},
      {"node": "text/no", "property": "visible", "keys": [{"frame": 0, "value": false}, {"frame": 10, "value": true},
                                                         {"frame": 20, "value": false}]},
      {"node": "", "property": "opacity", "keys": [{"frame": 0, "value": 0}, {"frame": 15, "value": 255}]}]}
})";

class TimelineTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        assets_.write("scenes/panel.csb", kPanel);
        // Cut off inside an array, so the JSON parse itself fails, unlike the well-formed but
        // wrongly shaped strings given to parseSceneDoc below.
        assets_.write("scenes/broken.csb", "{\"root\": [1, 2");
        startEngine(assets_.path());
        // Lets tests say "panel.csb" without the folder; images written at the asset root are
        // still found by bare name.
        Engine::get().files().addSearchPath("scenes");
        scene_ = Scene::create();
        Engine::get().director().runWithScene(scene_);
    }
    // Declared before scene_, so destroyed after it.
    testing_support::TempAssets assets_;
    std::shared_ptr<Scene> scene_;
};

TEST_F(TimelineTest, BuildsTheNodeTreeFromTheFile) {
    auto root = SceneReader::createNode("panel.csb");
    EXPECT_EQ(root->contentSize(), Size(960, 640));
    EXPECT_EQ(root->anchorPoint(), Vec2(0, 0));
    Node* text = root->getChildByName("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->position(), Vec2(480, -400));
    Node* no = text->getChildByName("no");
    ASSERT_NE(no, nullptr);
    EXPECT_FALSE(no->isVisible());
    // The box is in the parent's space: it starts at the node's own position, ignoring the
    // parent's (480, -400), and being hidden does not empty it.
    EXPECT_EQ(no->boundingBox(), Rect(120, 0, 100, 60));
    // Both z -1 nodes also come ahead of "text", which is first in the file but sets no z.
    auto order = root->sortedChildren();  // equal z keeps file order
    EXPECT_EQ(order[0]->name(), "later");
    EXPECT_EQ(order[1]->name(), "earlier");
}

TEST_F(TimelineTest, MissingOrMalformedFilesGiveEmptyNodesAndSilentPlayers) {
    for (const char* file : {"absent.csb", "broken.csb"}) {
        auto n = SceneReader::createNode(file);
        EXPECT_TRUE(n->children().empty()) << file;
        auto t = SceneReader::createTimeline(file);
        n->runAction(t);
        t->gotoFrameAndPause(0);
        t->play("exitIn", false);
        EXPECT_FALSE(t->isPlaying()) << file;
    }
    EXPECT_EQ(parseSceneDoc("[]"), nullptr);
    EXPECT_EQ(parseSceneDoc("{\"root\": 5}"), nullptr);
    // Only the root must be an object; wrongly typed fields inside it and a child with no fields
    // are tolerated.
    EXPECT_NE(parseSceneDoc("{\"root\": {\"name\": 5, \"scale\": \"x\", \"children\": [{}]}}"), nullptr);
}

TEST_F(TimelineTest, GotoFramePlayOnceLoopAndUnknownNames) {
    auto root = SceneReader::createNode("panel.csb");
    scene_->addChild(root);
    auto t = SceneReader::createTimeline("panel.csb");
    root->runAction(t);
    Node* text = root->getChildByName("text");
    Node* no = text->getChildByName("no");
    // Visibility holds the last key reached: frame 15 lies between true at 10 and false at 20.
    t->gotoFrameAndPause(15);
    EXPECT_EQ(text->position(), Vec2(480, 320));
    EXPECT_TRUE(no->isVisible());
    t->gotoFrameAndPause(0);
    EXPECT_EQ(text->position(), Vec2(480, -400));
    EXPECT_EQ(root->opacity(), 0);

    t->play("nothing", true);  // does nothing
    EXPECT_FALSE(t->isPlaying());
    t->play("exitIn", false);
    frames(1 + 15);  // the player's first frame on stage only starts it
    EXPECT_EQ(text->position(), Vec2(480, 320));
    // Without looping the player stops at 15 and must not run on into exitOut's frames.
    frames(10);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(text->position(), Vec2(480, 320));  // holds the end

    t->play("exitOut", true);
    // One engine frame is one timeline frame here, so 16 + 14 reaches the last key at 30.
    frames(14);  // the player is already running: each frame advances it
    EXPECT_EQ(text->position(), Vec2(480, -400));
    frames(1);
    EXPECT_TRUE(t->isPlaying());  // looping
    // Landing exactly on frame 16 would give y = 320 and fail. Carrying the surplus over the
    // 14-frame span gives 31 - 14 = 17, about y = 269 if linear.
    EXPECT_LT(text->position().y, 320.0f);
    auto anims = events("anim");
    // One event for each play that found its animation: the unknown name, the jumps and the loop's
    // wrap add none.
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_NE(anims[1].find("\"file\":\"panel.csb\",\"node\":\"panel\",\"name\":\"exitOut\",\"loop\":true"),
              std::string::npos);
}

TEST_F(TimelineTest, TwoPlayersFromOneFileRunOnOneNode) {
    auto root = SceneReader::createNode("panel.csb");
    scene_->addChild(root);
    auto a = SceneReader::createTimeline("panel.csb");
    auto b = SceneReader::createTimeline("panel.csb");
    root->runAction(a);
    root->runAction(b);
    a->gotoFrameAndPause(0);
    b->gotoFrameAndPause(0);
    b->play("exitIn", true);
    frames(5);
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(a->isPlaying());
    // The paused player, set to frame 0 where y is -400, must not hold the node there while the
    // other moves it.
    EXPECT_GT(root->getChildByName("text")->position().y, -400.0f);
}

// Tracks find their nodes once, and again whenever the tree changes: a node replaced, renamed or added.
TEST_F(TimelineTest, TracksFollowTheirNodesWhenTheTreeChanges) {
    auto root = SceneReader::createNode("panel.csb");
    scene_->addChild(root);
    auto t = SceneReader::createTimeline("panel.csb");
    root->runAction(t);
    t->gotoFrameAndPause(15);
    Node* text = root->getChildByName("text");
    EXPECT_EQ(text->position(), Vec2(480, 320));

    // The raw pointer is not used again after this, since removal may drop the node's last owner.
    text->removeFromParent();  // gone: the track drives nothing
    t->gotoFrameAndPause(0);
    auto stranger = Node::make();
    stranger->setName("other");
    root->addChild(stranger);
    t->gotoFrameAndPause(15);
    // A new child under another name must not inherit the track, although frame 15 would put it at
    // (480, 320).
    EXPECT_EQ(stranger->position(), Vec2(0, 0));
    // The rename adds and removes nothing, yet must trigger a fresh lookup. This node has no "no"
    // child, so that track stays without a target.
    stranger->setName("text");  // renamed into the track's path
    t->gotoFrameAndPause(30);
    EXPECT_EQ(stranger->position(), Vec2(480, -400));
    // Going back in time finds the earlier keys again.
    t->gotoFrameAndPause(15);
    EXPECT_EQ(stranger->position(), Vec2(480, 320));
    t->gotoFrameAndPause(0);
    EXPECT_EQ(stranger->position(), Vec2(480, -400));
    EXPECT_EQ(root->opacity(), 0);
}

TEST_F(TimelineTest, UnusedTexturesAreReleased) {
    // A 1x1 PNG.
    static const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                        0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                        0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                                        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                                        0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                                        0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the image contains zero bytes, where a plain C string would
    // end.
    assets_.write("a.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    // Same bytes under a second name: the cache counts two entries, so it does not merge equal
    // content.
    assets_.write("b.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    assets_.write("bad.png", "not a png");
    auto kept = Sprite::create("a.png");
    { auto dropped = Sprite::create("b.png"); }
    EXPECT_EQ(kept->contentSize(), Size(1, 1));
    TextureCache& cache = Engine::get().textures();
    // The dropped sprite is already gone, but its texture stays cached until the explicit purge,
    // which spares the one kept still uses.
    EXPECT_EQ(cache.size(), 2u);
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.size(), 1u);
    // A failed decode still yields a sprite, with a null texture and zero size.
    auto bad = Sprite::create("bad.png");
    EXPECT_EQ(bad->texture(), nullptr);
    EXPECT_EQ(bad->contentSize(), Size(0, 0));
}

}  // namespace
