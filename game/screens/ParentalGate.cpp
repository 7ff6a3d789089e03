/*
 * Shows one sum with four answers over a layer and runs the stored callback only after the right
 * answer has been held long enough. The touch handlers just record what lies under the finger;
 * update() measures the hold and decides, then close() takes the listeners away and hides the
 * layer. The flag open_ ties these together: once it is false, touches are refused, keys pass
 * through and update() does nothing. A gate is used once: guard() builds a new one each time and
 * clears away closed ones.
 */
#include "game/screens/ParentalGate.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Events.h"
#include "engine/scene/Sprite.h"
#include "game/common/BuildSettings.h"

namespace cake {

using namespace stage;

namespace {

constexpr const char* kTag = "ParentalGate";
// Above the scene's own dialogs (the exit dialog draws at global z 10).
constexpr float kGlobalZ = 20;
// Before every listener of the scene.
constexpr int kPriority = -1000;

// The pack's sums (parentalGate/sumN.png) and their answers; the answers shown are 10 to 18.
constexpr int kSums[][2] = {{7, 5}, {6, 8}, {9, 4}, {3, 8}, {8, 8}, {5, 9}, {9, 8}, {6, 9}};
// Each sum of kSums has to lie in this range; they run from 3 + 8 = 11 to 9 + 8 = 17. The range
// must also hold at least kAnswers different values, nine here, or the draw in init() would never
// end.
constexpr int kLowest = 10, kHighest = 18;

// The returned pointer is borrowed: it is good only as long as the parent keeps the child.
Sprite* addSprite(Node& parent, const std::string& image, Vec2 at) {
    auto s = Sprite::create(image);
    s->setPosition(at);
    s->setGlobalZOrder(kGlobalZ);
    Sprite* raw = s.get();
    parent.addChild(s);
    return raw;
}

}  // namespace

bool ParentalGate::enabled() { return buildSettings().parentalGate; }

void ParentalGate::guard(Node* parent, std::function<void()> passed) {
    if (!enabled()) {
        passed();
        return;
    }
    if (!parent) {
        STAGE_LOGW(kTag, "no layer to show the gate over: nothing opened");
        return;
    }
    // A closed gate stays behind as a hidden child, so closed ones are removed until no gate is
    // found under that name.
    while (auto* old = dynamic_cast<ParentalGate*>(parent->getChildByName("parentalGate"))) {
        if (old->isOpen()) return;  // one gate at a time
        parent->removeChild(old);
    }
    auto gate = std::make_shared<ParentalGate>();
    gate->passed_ = std::move(passed);
    // When the gate cannot be built, the callback is dropped with it and never runs.
    if (!gate->init()) return;
    parent->addChild(gate, 1000);
}

// The listeners are registered by fixed priority and their callbacks hold `this`, so they must not
// outlive the gate. After close() both pointers are null and nothing is removed twice.
ParentalGate::~ParentalGate() {
    if (!Engine::running()) return;
    if (touchListener_) Engine::get().events().removeEventListener(touchListener_.get());
    if (keyListener_) Engine::get().events().removeEventListener(keyListener_.get());
}

bool ParentalGate::init() {
    if (!Layer::init()) return false;
    setName("parentalGate");
    Node& self = *this;
    Sprite* dim = addSprite(self, "parentalGate/dim.png", {480, 320});
    // Factors of 60 and 40, which stretch a 16 x 16 picture over the 960 x 640 screen.
    dim->setScale(960.f / 16, 640.f / 16);
    addSprite(self, "parentalGate/panel.png", {480, 320});

    question_ = std::rand() % static_cast<int>(std::size(kSums));
    addSprite(self, "parentalGate/sum" + std::to_string(question_) + ".png", {480, 380});
    // The right answer among three others, in a shuffled order.
    int right = rightAnswer();
    std::array<int, kAnswers> values{right};
    for (int i = 1; i < kAnswers;) {
        int v = kLowest + std::rand() % (kHighest - kLowest + 1);
        // A value already among the first i is drawn again, so the four answers differ and only
        // one of them is right.
        if (std::find(values.begin(), values.begin() + i, v) == values.begin() + i) values[i++] = v;
    }
    // A Fisher-Yates shuffle; without it the right answer would stay in the first place.
    for (int i = kAnswers - 1; i > 0; --i) std::swap(values[i], values[std::rand() % (i + 1)]);
    for (int i = 0; i < kAnswers; ++i) {
        // Centred on x = 480, 130 apart: 285, 415, 545 and 675.
        float x = 480 + (static_cast<float>(i) - 1.5f) * 130;
        answers_[i] = {addSprite(self, "parentalGate/answer" + std::to_string(values[i]) + ".png", {x, 265}),
                       values[i]};
        answers_[i].button->setName("answer" + std::to_string(i));
    }
    addSprite(self, "parentalGate/holdBack.png", {480, 170});
    holdFill_ = addSprite(self, "parentalGate/holdFill.png", {280, 170});
    // Anchored at its left edge, so scaling in x makes the bar grow to the right from x = 280.
    holdFill_->setAnchorPoint({0, 0.5f});
    setProgress(0);
    cancel_ = addSprite(self, "parentalGate/cancel.png", {770, 498});
    cancel_->setName("cancel");

    auto touch = TouchListener::create();
    touch->setSwallowTouches(true);
    // Every touch is the gate's while it is open: it claims them all, so none reaches the scene.
    touch->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t->location()); };
    touch->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t->location()); };
    touch->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t->location()); };
    touch->onTouchCancelled = [this](Touch*, Event*) { held_ = -1, cancelPressed_ = false, setProgress(0); };
    auto key = KeyboardListener::create();
    key->onKeyReleased = [this](KeyCode code, Event* e) {
        if (!open_) return;
        // Stops every released key here, so the exit dialog, listening at priority 3, does not
        // open beneath the gate.
        e->stopPropagation();
        if (code == KeyCode::Back) close();
    };
    Engine::get().events().addEventListenerWithFixedPriority(touch, kPriority);
    Engine::get().events().addEventListenerWithFixedPriority(key, kPriority);
    touchListener_ = touch;
    keyListener_ = key;
    open_ = true;
    scheduleUpdate();
    return true;
}

int ParentalGate::rightAnswer() const { return kSums[question_][0] + kSums[question_][1]; }

Node* ParentalGate::cancelButton() const { return cancel_; }

Node* ParentalGate::answerButton(int i) const { return answers_.at(i).button; }

int ParentalGate::answerValue(int i) const { return answers_.at(i).value; }

bool ParentalGate::touchBegan(Vec2 p) {
    if (!open_) return false;
    // Each press starts from zero; heldFor_ is reset only here, not when the finger slides off or
    // lifts.
    held_ = -1;
    heldFor_ = 0;
    cancelPressed_ = cancel_->worldBoundingBox().contains(p);
    for (int i = 0; i < kAnswers; ++i)
        if (answers_[i].button->worldBoundingBox().contains(p)) held_ = i;
    return true;
}

void ParentalGate::touchMoved(Vec2 p) {
    // Sliding off the button lets go of it: the hold starts again from the next press.
    if (held_ >= 0 && !answers_[held_].button->worldBoundingBox().contains(p)) {
        held_ = -1;
        setProgress(0);
    }
    if (cancelPressed_ && !cancel_->worldBoundingBox().contains(p)) cancelPressed_ = false;
}

void ParentalGate::touchEnded(Vec2 p) {
    held_ = -1;
    setProgress(0);
    // Cancel needs the press and the release both on the button, with no sliding off in between.
    if (cancelPressed_ && cancel_->worldBoundingBox().contains(p)) close();
    cancelPressed_ = false;
}

void ParentalGate::update(float dt) {
    if (!open_ || held_ < 0) return;
    heldFor_ += dt;
    // The bar shows the share of the hold: 1.5 s of the 3 s fills half of it.
    setProgress(heldFor_ / kHoldSeconds);
    if (heldFor_ < kHoldSeconds) return;
    bool right = answers_[held_].value == rightAnswer();
    // Moved out before closing, so it can run once at most, and the local copy stays alive even if
    // the callback removes this gate.
    auto passed = std::move(passed_);
    close();
    if (right && passed) passed();
}

void ParentalGate::setProgress(float f) {
    // The last frame of a hold usually overshoots, such as 3.02 / 3, and is cut to 1.
    if (holdFill_) holdFill_->setScaleX(std::clamp(f, 0.f, 1.f));
}

void ParentalGate::close() {
    if (!open_) return;
    open_ = false;
    held_ = -1;
    unscheduleUpdate();
    if (touchListener_) Engine::get().events().removeEventListener(touchListener_.get());
    if (keyListener_) Engine::get().events().removeEventListener(keyListener_.get());
    touchListener_.reset();
    keyListener_.reset();
    // Hidden here (this may run inside its own handler); the next gate over the same layer removes it.
    setVisible(false);
}

// Off the stage the gate counts as closed, so guard() replaces it instead of waiting for it; its
// listeners go with the destructor.
void ParentalGate::onExit() {
    Layer::onExit();
    open_ = false;
}

}  // namespace cake
