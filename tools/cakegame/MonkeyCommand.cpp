// cakegame monkey: random and guided touches, drags, multi-touch, keys, lifecycle calls and accelerometer
// readings, with checks after every event. Guided events read the scene graph as a player reads the screen:
// they carry the hinted item onto its target, tap the buttons a child would, and mostly answer the exit
// dialog with "no", so that sessions last long enough to play every activity through.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/AssetSource.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/Process.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/services/SettingsStore.h"
#include "engine/timeline/SceneDoc.h"
#include "engine/timeline/Timeline.h"
#include "game/activities/CakeDecoration.h"
#include "game/activities/CakeMaking.h"
#include "game/activities/CupCakeMaking.h"
#include "game/activities/Shopping.h"
#include "game/common/Keys.h"
#include "game/screens/exitMenu.h"
#include "tools/cakegame/Commands.h"
#include "tools/cakegame/GameEnd.h"
#include "tools/cakegame/Host.h"
#include "tools/cakegame/InstallLayout.h"

namespace cakegame {

namespace {

using stage::Node;
using stage::Vec2;
using Phase = stage::EventDispatcher::TouchPhase;
namespace fs = std::filesystem;

// How long the game may hold what a child would see as a frozen screen, in seconds of game time.
constexpr double kLongestFade = 2.0;       // a scene change fades for 0.5 s
constexpr double kLongestTouchLock = 8.0;  // the loading screen's 6.5 s is the longest legitimate one

// What a child taps to go somewhere: the menu, the flavours, the boards, the coin, the decoration's
// topping button, tick and home. Found by name in the running scene.
const std::vector<std::string> kButtons = {"Playbtn",   "cake0",  "cake1",      "cake2",  "cake3",
                                           "cake4",     "Board1", "Board2",     "Board3", "Board4",
                                           "dummyCoin", "btn4",   "tickbutton", "home1"};
// Where hinted items go.
const std::vector<std::string> kTargets = {"dummybowal", "jugdummy", "Troylee", "dummy0"};

const char* const kActivities[] = {"cake making", "cupcake and juice", "shopping", "cake decoration"};
// What "Board1" to "Board4" lead to.
const char* const kBoardActivity[] = {kActivities[0], kActivities[2], kActivities[1], kActivities[3]};

void forEachNode(Node* n, const std::function<void(Node*)>& f) {
    if (!n) return;
    f(n);
    for (const auto& c : n->children()) forEachNode(c.get(), f);
}

// Visible itself and through every ancestor.
bool shown(const Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

Node* layerOf(Node* scene) { return scene && !scene->children().empty() ? scene->children().front().get() : nullptr; }

// One of kActivities, or null for the other screens.
const char* activityName(Node* layer) {
    if (dynamic_cast<cake::GamePlaySceneCakeMaking*>(layer)) return kActivities[0];
    if (dynamic_cast<cake::GamePlaySceneCupCakeMaking*>(layer)) return kActivities[1];
    if (dynamic_cast<cake::GamePlaySceneShopping*>(layer)) return kActivities[2];
    if (dynamic_cast<cake::GamePlaySceneCakeDecoration*>(layer)) return kActivities[3];
    return nullptr;
}

Vec2 centre(const Node* n) { return Host::worldCentre(*n); }

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// The first of `names` found below `in`, or null.
Node* firstFound(const Node* in, const std::vector<std::string>& names) {
    for (const auto& name : names)
        if (Node* n = in->findDescendant(name)) return n;
    return nullptr;
}

// How long `holding` has held without a break, in game seconds; `since` keeps when it began (-1: not holding).
double heldFor(bool holding, double& since, double now) {
    if (!holding) {
        since = -1;
        return 0;
    }
    if (since < 0) since = now;
    return now - since;
}

class Monkey {
public:
    explicit Monkey(const Options& options) : options_(options), rng_(options.seed) {}
    int run();

private:
    // Input.
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    Vec2 anyPoint();
    void tap(Vec2 p) {
        host_->touch(Phase::Began, p);
        host_->touch(Phase::Ended, p);
    }
    void multiTouch();
    void oneEvent();
    bool inUnfinishedActivity();
    bool guided();
    Node* randomShownNamed();

    // What the game shows.
    stage::Director& director() { return stage::Engine::get().director(); }
    cake::exitMenu* exitDialog();
    void observe(const std::string& line);
    void noteActivityEnds();
    bool invariantsHold(std::string& why);
    bool storeFileParses(std::string& why);
    std::pair<size_t, size_t> animationsReached() const;

    const Options& options_;
    std::mt19937 rng_;
    Host* host_ = nullptr;
    std::string checkDir_;
    bool keepCheck_ = false;
    std::uintmax_t checkedSize_ = 0;
    fs::file_time_type checkedStamp_;

    // Seen through the trace.
    std::set<std::pair<std::string, std::string>> anims_;  // (scene file, animation)
    std::set<std::string> scenes_;
    struct Looped {
        std::string file;
        int scene;     // the scene showing when it started
        int incoming;  // the scene fading in then, or 0
    };
    std::map<unsigned, Looped> looped_;
    int sceneSerial_ = 0, shownScene_ = 0, incomingScene_ = 0;
    std::set<std::string> ended_;  // activities played to their end

    double fadeSince_ = -1, lockedSince_ = -1;
};

Vec2 Monkey::anyPoint() {
    int r = pick(0, 99);
    if (r < 84) return {uniform(0, 960), uniform(0, 640)};
    if (r < 94) return {uniform(-60, 1020), uniform(-60, 700)};  // at and past the edges
    // Far outside: what a broken digitiser or a host bug may hand over.
    static const float kFar[] = {-1e9f, -1e6f, -3e4f, 3e4f, 1e6f, 1e9f, 3e38f, -3e38f};
    return {kFar[pick(0, 7)], kFar[pick(0, 7)]};
}

// Two or three fingers, down in turn, moving together, lifted in another order (or cancelled).
void Monkey::multiTouch() {
    int fingers = pick(2, 3);
    std::vector<Vec2> at(fingers), to(fingers);
    for (int i = 0; i < fingers; ++i) {
        at[i] = anyPoint();
        to[i] = anyPoint();
        host_->touch(Phase::Began, at[i], i);
        if (pick(0, 1)) host_->frames(1);
    }
    int steps = pick(1, 10);
    for (int s = 1; s <= steps; ++s) {
        for (int i = 0; i < fingers; ++i) host_->touch(Phase::Moved, at[i] + (to[i] - at[i]) * (float(s) / steps), i);
        host_->frames(1);
    }
    std::vector<int> order(fingers);
    for (int i = 0; i < fingers; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng_);
    for (int i : order) host_->touch(pick(0, 5) ? Phase::Ended : Phase::Cancelled, to[i], i);
}

cake::exitMenu* Monkey::exitDialog() {
    cake::exitMenu* found = nullptr;
    forEachNode(director().runningScene(), [&](Node* n) {
        if (!found) found = dynamic_cast<cake::exitMenu*>(n);
    });
    return found;
}

Node* Monkey::randomShownNamed() {
    std::vector<Node*> named;
    forEachNode(director().runningScene(), [&](Node* n) {
        if (!n->name().empty() && shown(n)) named.push_back(n);
    });
    return named.empty() ? nullptr : named[pick(0, int(named.size()) - 1)];
}

// What a child who follows the game would do now. False when nothing guided was found.
bool Monkey::guided() {
    Node* scene = director().runningScene();
    if (!scene) return false;
    if (cake::exitMenu* dialog = exitDialog(); dialog && dialog->isOpen()) {
        Node* answer = scene->findDescendant(pick(0, 19) ? "no" : "yes");
        if (!answer) return false;
        tap(centre(answer));
        return true;
    }
    // The hinted item: an area's timeline loops "...itemAni<N>" on it; shopping marks the good with a star.
    static const std::regex hintName("itemAni([0-9]+)$");
    Node *item = nullptr, *target = nullptr;
    forEachNode(scene, [&](Node* area) {
        if (item) return;
        for (stage::Action* a : stage::Engine::get().scheduler().actionsOf(area)) {
            auto* t = dynamic_cast<stage::Timeline*>(a);
            std::smatch m;
            if (!t || !t->isPlaying() || !std::regex_search(t->currentAnimation(), m, hintName)) continue;
            for (const char* prefix : {"item", "btn"})
                if (!item) item = area->findDescendant(prefix + m[1].str());
            if (!target) target = firstFound(area, kTargets);
            if (item) break;
        }
    });
    if (!item) {
        if (Node* star = scene->findDescendant("StarShine"); star && shown(star) && star->parent()) {
            float best = 1e30f;
            for (const auto& c : star->parent()->children()) {
                if (c->name().rfind("item", 0) != 0 || !shown(c.get())) continue;
                Vec2 d = c->position() - star->position();
                float dist = d.x * d.x + d.y * d.y;
                if (dist < best) best = dist, item = c.get();
            }
        }
    }
    if (item && shown(item)) {
        if (!target) target = firstFound(scene, kTargets);
        Vec2 from = centre(item);
        // A tapped item (an oven, a machine) answers on the touch's beginning; the drag then does no harm.
        host_->drag(from, target ? centre(target) : from, pick(4, 15));
        return true;
    }
    // Next, a button: the wobbling next button first, else one of those a child taps to go on.
    if (auto* activity = dynamic_cast<cake::ActivityScene*>(layerOf(scene))) {
        Node* next = activity->nextButton();
        if (next && shown(next) && !stage::Engine::get().scheduler().actionsOf(next).empty() && pick(0, 1)) {
            tap(centre(next));
            return true;
        }
    }
    // On the board a child picks an activity not yet played through, while there is one.
    bool allEnded = ended_.size() == std::size(kActivities);
    std::vector<Node*> buttons;
    for (const auto& name : kButtons) {
        if (!allEnded && name.rfind("Board", 0) == 0 && ended_.count(kBoardActivity[name.back() - '1'])) continue;
        if (Node* b = scene->findDescendant(name); b && shown(b)) buttons.push_back(b);
    }
    if (Node* grid = scene->findDescendant("DecoGrid"); grid && shown(grid))
        for (const auto& c : grid->children())
            if (shown(c.get())) buttons.push_back(c.get());
    if (!buttons.empty()) {
        tap(centre(buttons[pick(0, int(buttons.size()) - 1)]));
        return true;
    }
    // A reaction is playing in an activity not yet done: a child who follows the game waits for the next hint.
    if (inUnfinishedActivity()) {
        host_->frames(pick(10, 60));
        return true;
    }
    return false;
}

// Whether the running activity is still to be played to its end: guided events then come more often.
bool Monkey::inUnfinishedActivity() {
    const char* name = activityName(layerOf(director().runningScene()));
    return name && !ended_.count(name);
}

void Monkey::oneEvent() {
    int kind = pick(0, 99);
    if (kind < 30 || (kind < 85 && inUnfinishedActivity() && pick(0, 3))) {
        if (!guided()) tap(anyPoint());
    } else if (kind < 44) {
        if (Node* n = randomShownNamed()) tap(centre(n));
    } else if (kind < 58) {
        tap(anyPoint());
    } else if (kind < 70) {
        host_->drag(anyPoint(), anyPoint(), pick(1, 20), pick(0, 5) == 0);
    } else if (kind < 76) {
        multiTouch();
    } else if (kind < 78) {
        host_->key(6);  // back
    } else if (kind < 80) {
        host_->key(pick(0, 1) ? 7 : pick(-5, 300));
    } else if (kind < 82) {
        // Lifecycle calls as a host may send them: alone, doubled or in pairs.
        int which = pick(0, 3);
        if (which != 1) host_->background();
        if (which == 3) host_->frames(pick(1, 10));
        if (which != 0) host_->foreground();
    } else if (kind < 85) {
        static const double kOdd[] = {0.0, 1e9, -1e9, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, NAN};
        for (int i = pick(1, 5); i > 0; --i) {
            if (pick(0, 9)) host_->accel(uniform(-2, 2), uniform(-2, 2), uniform(-2, 2));
            else host_->accel(kOdd[pick(0, 7)], kOdd[pick(0, 7)], kOdd[pick(0, 7)]);
            host_->frames(1);
        }
    } else {
        host_->frames(pick(30, 240));  // a pause: reactions play out
    }
    host_->frames(pick(1, 30));
}

// Every trace line passes here: what the monkey counts and the effects it follows.
void Monkey::observe(const std::string& line) {
    bool anim = line.find("\"ev\":\"anim\"") != std::string::npos;
    bool scene = line.find("\"ev\":\"scene\"") != std::string::npos;
    bool effect = line.find("\"ev\":\"effect") != std::string::npos;
    if (!anim && !scene && !effect) return;
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) return;
    const std::string ev = j.value("ev", "");
    if (ev == "anim") {
        anims_.emplace(baseName(j.value("file", "")), j.value("name", ""));
    } else if (ev == "scene") {
        scenes_.insert(j.value("name", ""));
        incomingScene_ = ++sceneSerial_;
        if (!director().runningScene() || !director().inTransition()) shownScene_ = incomingScene_;
    } else if (ev == "effect" && j.value("loop", false)) {
        looped_[j.value("id", 0u)] = {j.value("file", ""), shownScene_,
                                      director().inTransition() ? incomingScene_ : 0};
    } else if (ev == "effect_stop") {
        looped_.erase(j.value("id", 0u));
    } else if (ev == "effect_stop_all") {
        looped_.clear();
    }
}

void Monkey::noteActivityEnds() {
    Node* layer = layerOf(director().runningScene());
    auto* activity = dynamic_cast<cake::ActivityScene*>(layer);
    const char* name = activityName(layer);
    if (!activity || !name || ended_.count(name)) return;
    bool done;
    if (name == kActivities[3]) {
        Node* home = layer->findDescendant("home1");  // the congratulation panel's home button
        done = home && shown(home);
    } else {
        // The next button wobbles once the activity is over, and only then.
        Node* next = activity->nextButton();
        done = next && !stage::Engine::get().scheduler().actionsOf(next).empty();
    }
    if (done) ended_.insert(name);
}

// The file as the host would read it now: a copy is opened, so that a bad file is not set aside for real.
bool Monkey::storeFileParses(std::string& why) {
    stage::SettingsStore& live = stage::Engine::get().store();
    // The store writes on a thread of its own: once it has caught up, the file must hold what it was told.
    const bool current = live.flush();
    std::error_code ec;
    auto size = fs::file_size(live.path(), ec);
    if (ec) return true;  // not written yet
    auto stamp = fs::last_write_time(live.path(), ec);
    if (ec || (size == checkedSize_ && stamp == checkedStamp_)) return true;  // checked as it is
    checkedSize_ = size;
    checkedStamp_ = stamp;
    const std::string copy = checkDir_ + "/settings.xml";
    fs::remove_all(checkDir_, ec);
    fs::create_directories(checkDir_, ec);
    fs::copy_file(live.path(), copy, ec);
    if (ec) return true;  // written again in this very moment: checked after the next event
    stage::SettingsStore read(copy);
    if (!fs::exists(copy)) {
        keepCheck_ = true;
        why = "the settings file does not parse (the copy read is kept in " + checkDir_ + ")";
        return false;
    }
    const auto& key = cake::keys::touchState;
    if (current && read.getBool(key.name, key.def) != live.getBool(key.name, key.def)) {
        why = std::string("the settings file does not hold what the game stored (") + key.name + ")";
        return false;
    }
    return true;
}

bool Monkey::invariantsHold(std::string& why) {
    stage::Director& d = director();
    if (!d.runningScene()) {
        why = "no running scene";
        return false;
    }
    if (d.runningScene()->children().empty()) {
        why = "the running scene has no layer";
        return false;
    }
    if (!d.inTransition() && !stage::Engine::get().events().isEnabled()) {
        why = "input is off outside a scene change";
        return false;
    }
    const double now = d.gameTime();
    if (!d.inTransition()) shownScene_ = incomingScene_;
    if (double fading = heldFor(d.inTransition(), fadeSince_, now); fading > kLongestFade) {
        why = "a scene change has been fading for " + std::to_string(fading) + " s";
        return false;
    }
    cake::exitMenu* dialog = exitDialog();
    const auto& key = cake::keys::touchState;
    bool locked = !stage::Engine::get().store().getBool(key.name, key.def) && !(dialog && dialog->isOpen());
    if (double lockedFor = heldFor(locked, lockedSince_, now); lockedFor > kLongestTouchLock) {
        why = "the scene's touches have been locked outside the exit dialog for " + std::to_string(lockedFor) + " s";
        return false;
    }
    if (!d.inTransition()) {
        for (const auto& [id, effect] : looped_) {
            if (effect.scene == shownScene_ || effect.incoming == shownScene_) continue;
            why = "the looped effect " + effect.file + " (id " + std::to_string(id) + ") outlived its scene";
            return false;
        }
    }
    return storeFileParses(why);
}

// (reached, in the pack): distinct named animations of the pack's scene files that were started.
std::pair<size_t, size_t> Monkey::animationsReached() const {
    std::set<std::pair<std::string, std::string>> pack;
    std::string why;
    auto source = options_.source ? options_.source : stage::openAssetSource(bundledAssetDir(), why);
    for (const std::string& file : source ? source->list() : std::vector<std::string>{}) {
        if (fs::path(file).extension() != ".csb") continue;
        auto text = source->read(file);
        if (auto doc = text ? stage::parseSceneDoc(*text) : nullptr)
            for (const auto& [name, range] : doc->timeline.animations)
                pack.emplace(fs::path(file).filename().string(), name);
    }
    size_t reached = 0;
    for (const auto& a : anims_) reached += pack.count(a);
    return {reached, pack.size()};
}

int Monkey::run() {
    checkDir_ = (fs::temp_directory_path() / ("cake_monkey_check_" + std::to_string(::getpid()))).string();
    Options o = options_;
    int done = 0, restarts = 0, status = 0;
    GameEndCatcher catcher;
    while (done < options_.events && status == 0) {
        Host host(o);
        o.traceAppend = true;  // one trace across the restarts
        host_ = &host;
        looped_.clear();
        fadeSince_ = lockedSince_ = -1;
        host.observeTrace([this](const std::string& line) { observe(line); });
        std::string why;
        if (!host.launch(why)) {
            std::fprintf(stderr, "cakegame monkey: %s\n", why.c_str());
            status = 1;
            break;
        }
        host.frames(7 * 30);  // past the loading screen
        try {
            for (; done < options_.events; ++done) {
                oneEvent();
                noteActivityEnds();
                if (!invariantsHold(why)) {
                    std::fprintf(stderr, "cakegame monkey: after event %d (seed %u): %s\n", done, options_.seed,
                                 why.c_str());
                    status = 1;
                    break;
                }
            }
        } catch (const stage::GameEnded& e) {
            ++done;
            ++restarts;
            if (e.code != 0) {
                std::fprintf(stderr, "cakegame monkey: the game ended with status %d\n", e.code);
                status = 1;
            }
        }
        host_ = nullptr;
    }
    std::error_code ec;
    if (!keepCheck_) fs::remove_all(checkDir_, ec);
    if (status != 0) return status;

    auto [reached, inPack] = animationsReached();
    std::string ended;
    for (const char* a : kActivities)
        if (ended_.count(a)) ended += std::string(ended.empty() ? "" : ", ") + a;
    std::printf("cakegame monkey: %d events, seed %u, %d restarts after the exit dialog: no crash\n", done,
                options_.seed, restarts);
    std::printf(
        "cakegame monkey: reached %zu scenes, %zu of the pack's %zu animations; %zu of %zu activities "
        "played to their end%s%s\n",
        scenes_.size(), reached, inPack, ended_.size(), std::size(kActivities), ended.empty() ? "" : ": ",
        ended.c_str());
    return 0;
}

}  // namespace

int monkeyCommand(const Options& options) {
    Monkey monkey(options);
    return monkey.run();
}

}  // namespace cakegame
