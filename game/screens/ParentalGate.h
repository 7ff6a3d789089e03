// An adult check in front of the links out of the game (rate us, the maker's page, the privacy page), when
// the build turns it on (`parentalGate`). A sum written in words and four answers: the right one must be
// held for three seconds. A wrong answer held that long, the cancel button or the back key closes the gate
// without opening anything. While open it swallows every touch and the back key, so nothing beneath it
// reacts. A child who cannot read passes by chance only by holding the one right button of four for three
// seconds; random taps and short drags never do.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/scene/Scene.h"

namespace stage {
class EventListener;
class Sprite;
}  // namespace stage

namespace cake {

class ParentalGate : public stage::Layer {
public:
    static constexpr int kAnswers = 4;
    static constexpr float kHoldSeconds = 3.0f;

    // Whether the build asks for the gate.
    static bool enabled();
    // Opens the gate over `parent` (added as its child); `passed` runs once, when an adult has passed.
    // Without the gate in the build, `passed` runs at once and nothing is shown.
    static void guard(stage::Node* parent, std::function<void()> passed);

    ParentalGate() = default;
    ~ParentalGate() override;
    bool init() override;
    void update(float dt) override;
    void onExit() override;

    // The sum on show (its index in the pack's "parentalGate/sumN.png") and the answer buttons, for tests.
    int question() const { return question_; }
    int rightAnswer() const;
    stage::Node* answerButton(int i) const;
    int answerValue(int i) const;
    stage::Node* cancelButton() const;
    // Whether it is still up.
    bool isOpen() const { return open_; }

private:
    struct Answer {
        stage::Sprite* button = nullptr;
        int value = 0;
    };

    bool touchBegan(stage::Vec2 p);
    void touchMoved(stage::Vec2 p);
    void touchEnded(stage::Vec2 p);
    void close();
    void setProgress(float f);

    std::function<void()> passed_;
    std::array<Answer, kAnswers> answers_{};
    stage::Sprite* cancel_ = nullptr;
    stage::Sprite* holdFill_ = nullptr;
    std::shared_ptr<stage::EventListener> touchListener_, keyListener_;
    int question_ = 0;
    int held_ = -1;      // the answer under the finger, -1 for none
    float heldFor_ = 0;  // seconds it has been held
    bool cancelPressed_ = false;
    bool open_ = false;
};

}  // namespace cake
