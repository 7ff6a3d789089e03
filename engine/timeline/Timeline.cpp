/*
 * Plays scene animations by moving one frame position and writing the tracks' values at that
 * position to the nodes. play() picks a frame range, step() advances within it, and both end in
 * apply(), as does gotoFrameAndPause(). apply() needs a document and a target, which start() or
 * onAttach() supplies. It works through bindings, one node pointer and key cursor per track, which
 * hold only for the Node::graphVersion() they were made under and are renewed when that number
 * changes.
 */
#include "engine/timeline/Timeline.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace stage {

namespace {

// An empty path gives root itself; a name that is not found gives null.
Node* resolve(Node* root, const std::vector<std::string>& path) {
    Node* n = root;
    for (const auto& name : path) {
        if (!n) return nullptr;
        n = n->getChildByName(name);
    }
    return n;
}

template <class T>
const T* valueOf(const TrackKey& k) {
    return std::get_if<T>(&k.value);
}

float lerp(float a, float b, double t) { return static_cast<float>(a + (b - a) * t); }

// cursor: the key found last time. Frames mostly move forward, so the search starts there; a jump back
// (a loop, a new animation) starts again from the first key.
void applyTrack(const Track& track, Node* node, double frame, size_t& cursor) {
    const auto& keys = track.keys;
    if (keys.empty()) return;
    // With keys at 0, 10 and 20 and the cursor on 10, frame 12 searches on from 10, while frame 3
    // starts again at 0.
    size_t i = cursor < keys.size() && keys[cursor].frame <= frame ? cursor : 0;
    while (i + 1 < keys.size() && keys[i + 1].frame <= frame) ++i;
    cursor = i;
    const TrackKey& a = keys[i];
    const TrackKey* b = (i + 1 < keys.size() && frame > a.frame) ? &keys[i + 1] : nullptr;
    double t = 0;
    // The ease of the earlier key shapes the whole stretch up to the next one. Between keys at 10
    // and 20, frame 15 passes 0.5 to the ease.
    if (b && b->frame > a.frame) t = applyEase(a.ease, (frame - a.frame) / (b->frame - a.frame));
    if (frame < a.frame) b = nullptr;  // before the first key: hold it
    switch (track.property) {
        case Track::Property::Position:
        case Track::Property::Scale: {
            const Vec2* va = valueOf<Vec2>(a);
            const Vec2* vb = b ? valueOf<Vec2>(*b) : nullptr;
            if (!va) return;
            Vec2 v = vb ? Vec2(lerp(va->x, vb->x, t), lerp(va->y, vb->y, t)) : *va;
            if (track.property == Track::Property::Position) node->setPosition(v);
            else node->setScale(v.x, v.y);
            return;
        }
        case Track::Property::Rotation:
        case Track::Property::Opacity: {
            const float* va = valueOf<float>(a);
            const float* vb = b ? valueOf<float>(*b) : nullptr;
            if (!va) return;
            // Key values can lie far outside 0..255, so opacity is clamped and rounded below
            // before it is narrowed to a byte.
            float v = vb ? lerp(*va, *vb, t) : *va;
            if (track.property == Track::Property::Rotation) node->setRotation(v);
            else node->setOpacity(static_cast<uint8_t>(std::lround(std::fmin(255.f, std::fmax(0.f, v)))));
            return;
        }
        case Track::Property::Visible:
            if (const bool* v = valueOf<bool>(a)) node->setVisible(*v);
            return;
        case Track::Property::Image:
            if (const std::string* v = valueOf<std::string>(a)) {
                auto* sprite = dynamic_cast<Sprite*>(node);
                // This runs on every applied frame, so the texture is set only when the name
                // differs.
                if (sprite && sprite->imageName() != *v) sprite->setTexture(*v);
            }
            return;
    }
}

}  // namespace

Timeline::Timeline(std::string file, std::shared_ptr<const SceneDoc> doc)
    : Action(0), file_(std::move(file)), doc_(std::move(doc)) {}

bool Timeline::hasAnimation(const std::string& name) const {
    return doc_ && doc_->timeline.animations.count(name) > 0;
}

void Timeline::start(Node* target) {
    // Pointers and cursors belong to the old target's tree; the same target keeps them.
    if (target != target_) bound_.clear();
    target_ = target;
    done_ = false;
}

void Timeline::onAttach(Node* target) {
    if (target != target_) bound_.clear();
    // Once the target is known, play() and gotoFrameAndPause() can pose its nodes without waiting
    // for start().
    target_ = target;
}

void Timeline::gotoFrameAndPause(double frame) {
    playing_ = false;
    frame_ = frame;
    apply();
}

void Timeline::play(const std::string& name, bool loop) {
    if (!doc_) return;
    auto it = doc_->timeline.animations.find(name);
    if (it == doc_->timeline.animations.end()) {
        STAGE_LOGW("TIMELINE", "%s has no animation \"%s\"", file_.c_str(), name.c_str());
        return;
    }
    trace::emit("anim", {{"file", file_},
                         {"node", target_ ? target_->name() : std::string()},
                         {"name", name},
                         {"loop", loop}});
    current_ = name;
    begin_ = it->second.first;
    end_ = it->second.second;
    loop_ = loop;
    playing_ = true;
    frame_ = begin_;
    // Shows the first frame at once instead of at the next step.
    apply();
}

double Timeline::step(double dt) {
    if (!playing_ || !doc_) return 0;
    frame_ += dt * doc_->timeline.fps;
    // Whole frames stay whole: 15 steps of 1/30 s at 30 fps reach frame 15, not 14.99999.
    if (std::fabs(frame_ - std::round(frame_)) < 1e-3) frame_ = std::round(frame_);
    // The end frame itself is still shown. Past it a loop carries the excess over: in the range 10
    // to 30, frame 35 becomes 10 + fmod(25, 20) = 15. A one-shot stops on its end frame, which the
    // apply() below still draws.
    if (frame_ > end_) {
        double len = end_ - begin_;
        if (loop_ && len > 0) {
            frame_ = begin_ + std::fmod(frame_ - begin_, len);
        } else {
            frame_ = end_;
            if (!loop_) playing_ = false;
        }
    }
    apply();
    return 0;
}

void Timeline::bind() {
    const auto& tracks = doc_->timeline.tracks;
    // Resizing keeps existing cursors when only the tree changed. An outdated cursor does no harm,
    // because applyTrack checks it against the frame before using it.
    bound_.resize(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) bound_[i].node = resolve(target_, tracks[i].path);
    boundVersion_ = Node::graphVersion();
}

void Timeline::apply() {
    if (!doc_ || !target_) return;
    // Tracks find their nodes by name once; any change of a tree (a node added, removed or renamed)
    // finds them again.
    if (bound_.size() != doc_->timeline.tracks.size() || boundVersion_ != Node::graphVersion()) bind();
    const auto& tracks = doc_->timeline.tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        Node* n = bound_[i].node;
        // The path named no node; the track stays idle until a tree change triggers another bind.
        if (!n) continue;
        applyTrack(tracks[i], n, frame_, bound_[i].cursor);
        // A sprite's image change may rebuild part of the tree; the bindings follow on the next track.
        if (boundVersion_ != Node::graphVersion()) bind();
    }
}

}  // namespace stage
