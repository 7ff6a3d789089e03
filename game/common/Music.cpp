/*
 * Plays music and effects, keeps the saved sound switch in step with the music volume and the
 * button picture, and offers scene fades and endless node motions. The switch is read from the
 * store at construction into soundOn_, which then decides whether music may start or stop;
 * toggleSound changes both together. The touch lock is not cached: each query goes to the store,
 * so all instances see the same lock.
 */
#include "game/common/Music.h"

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/services/AudioEngine.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/Keys.h"

namespace cake {

using namespace stage;

namespace {
AudioEngine& audio() { return Engine::get().audio(); }
constexpr double kSceneFade = 0.5;

// Every effect the game plays (they all live under "sounds/"; the music does not).
const std::vector<std::string>& effectFiles() {
    // The initializer runs on the first call only, so the asset table is filtered once and later
    // scenes reuse the list.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (const RequiredAsset& a : requiredAssets())
            if (a.file.starts_with("sounds/")) out.push_back(a.file);
        return out;
    }();
    return files;
}
}  // namespace

Music::Music() : soundOn_(read(keys::soundState)) {
    audio().setBackgroundMusicVolume(soundOn_ ? 1.0f : 0.0f);
    // A scene is being set up: its effects are decoded now, off the frame, so that no play decodes.
    audio().preloadEffects(effectFiles());
}

void Music::playbackGroundMusic(const std::string& file) {
    STAGE_LOGD("Music", "sound is on?? %d", soundOn_ ? 1 : 0);
    // With the switch off nothing starts and the file name is not remembered; a later toggle
    // starts "bg.mp3" by its own call.
    if (soundOn_) audio().playBackgroundMusic(file, true);
}

void Music::stopbackGroundMusic() {
    // Does nothing while the switch is off. toggleSound silences a track through its volume and
    // does not stop it, so a track muted that way is left as it is.
    if (soundOn_) audio().stopBackgroundMusic(false);
}

bool Music::isBackGroundMusicPlaying() const { return audio().isBackgroundMusicPlaying(); }

void Music::setbackGroundMusicVolume(float volume) { audio().setBackgroundMusicVolume(volume); }

unsigned Music::playEffect(const std::string& file, bool loop) {
    return audio().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::playEffectWithDelay(const std::string& file, float delay, Layer* layer) {
    if (!layer) return;
    // The wait runs as an action of the layer and its callback uses this helper, so the helper
    // must still exist when the delay has passed.
    layer->runAction(sequence({wait(delay), call([this, file] { playEffect(file, false); })}));
}

void Music::pauseEffect(unsigned id) { audio().pauseEffect(id); }
void Music::resumeEffect(unsigned id) { audio().resumeEffect(id); }
void Music::stopEffect(unsigned id) { audio().stopEffect(id); }
void Music::stopAllEffect() { audio().stopAllEffects(); }

void Music::addSoundButton(Vec2 position, Layer* layer) {
    if (!layer) return;
    const char* image = soundOn_ ? "soundOn.png" : "soundOff.png";
    auto item = MenuItemImage::create(image, image, [this](Node* sender) { menuSoundCallback(sender); });
    item->setPosition(position);
    // A plain pointer that does not own the item: the menu added to the layer below keeps it
    // alive. It is valid only while that menu exists, and the same holds for soundMenu_.
    soundItem_ = item.get();
    auto menu = Menu::create({item});
    soundMenu_ = menu.get();
    menu->setPosition(0, 0);
    layer->addChild(menu, 1);
}

void Music::addSoundButton(float x, float y, Layer* layer) { addSoundButton(Vec2(x, y), layer); }

void Music::menuSoundCallback(Node* sender) {
    if (sender && sender == soundItem_) toggleSound();
}

void Music::toggleSound() {
    bool unlocked = read(keys::touchState);
    if (soundItem_) {
        // The bounce, 0.2 s down to 0.8 and 0.2 s back to 1.0, also plays while touches are
        // locked; only the switch itself stays unchanged then.
        soundItem_->runAction(
            sequence({eased(Ease::CubicInOut, scaleTo(0.2, 0.8f)), eased(Ease::CubicInOut, scaleTo(0.2, 1.0f))}));
    }
    STAGE_LOGD("Music", "is touch :: %d", unlocked ? 1 : 0);
    if (!unlocked) return;
    const char* image;
    if (soundOn_) {
        write(keys::soundState, false);
        soundOn_ = false;
        audio().setBackgroundMusicVolume(0.0f);
        STAGE_LOGD("Music", "sound off call");
        image = "soundOff.png";
    } else {
        write(keys::soundState, true);
        // Must be set before playbackGroundMusic below, which starts nothing while soundOn_ is
        // false.
        soundOn_ = true;
        audio().setBackgroundMusicVolume(1.0f);
        STAGE_LOGD("Music", "sound on call");
        playbackGroundMusic("bg.mp3");
        image = "soundOn.png";
    }
    if (soundItem_) {
        soundItem_->setNormalImage(Sprite::create(image));
        soundItem_->setSelectedImage(Sprite::create(image));
    }
}

void Music::showSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(true);
    soundMenu_->setEnabled(true);
}

void Music::hideSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(false);
    soundMenu_->setEnabled(false);
}

void Music::enableSceneTouch() { write(keys::touchState, true); }
void Music::disableSceneTouch() { write(keys::touchState, false); }
bool Music::isSceneTouchEnable() const { return read(keys::touchState); }

void Music::runScene(std::shared_ptr<Scene> scene) {
    Engine::get().director().replaceScene(std::move(scene), kSceneFade);
}
void Music::runWithInterScene(std::shared_ptr<Scene> scene) { runScene(std::move(scene)); }

void Music::shakeNodeEase(Node* node, float dx, float dy, float t) {
    if (!node) return;
    // The two moves cancel out, so the node is back at its start after 2t seconds and does not
    // drift over many rounds. The easing spans the whole pair, not each move.
    node->runAction(
        repeatForever(eased(Ease::ExponentialInOut, sequence({moveBy(t, {dx, dy}), moveBy(t, {-dx, -dy})}))));
}

void Music::shakeNode(Node* node, float dx, float dy, float t) {
    if (!node) return;
    node->runAction(repeatForever(sequence({moveBy(t, {dx, dy}), moveBy(t, {-dx, -dy})})));
}

void Music::scaleUpDown(Node* node, float t, float s1, float s2) {
    if (!node) return;
    // One round lasts 4t, for example 2 s with t = 0.5. The bounce curve is laid over the whole
    // round, waits included.
    node->runAction(
        repeatForever(eased(Ease::BounceInOut, sequence({wait(t), scaleTo(t, s1), wait(t), scaleTo(t, s2)}))));
}

void Music::eyeBlink(Node* node, float hold) {
    if (!node) return;
    // With hold = 2 a round takes 0.05 + 2 + 0.05 + 5 = 7.1 s: the node stays visible for hold
    // seconds, then hidden for five.
    node->runAction(repeatForever(sequence({fadeIn(0.05), wait(hold), fadeOut(0.05), wait(5)})));
}

}  // namespace cake
