// A timeline player: plays the named animations of a scene file on the node it runs on. Several players
// from one file may run on one node.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/timeline/SceneDoc.h"

namespace stage {

class Timeline : public Action {
public:
    Timeline(std::string file, std::shared_ptr<const SceneDoc> doc);

    void gotoFrameAndPause(double frame);
    // Plays a named animation from its first frame; an unknown name does nothing.
    void play(const std::string& name, bool loop);
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    const std::string& currentAnimation() const { return current_; }
    double currentFrame() const { return frame_; }
    bool hasAnimation(const std::string& name) const;
    const std::string& file() const { return file_; }

    void start(Node* target) override;  // keeps the play state: starting only binds the node
    double step(double dt) override;    // never done
    void onAttach(Node* target) override;

private:
    struct Binding {
        Node* node = nullptr;  // the node the track drives, null when the path names none
        size_t cursor = 0;     // the key the track was at last
    };
    void apply();
    void bind();

    std::string file_;
    std::shared_ptr<const SceneDoc> doc_;
    std::string current_;
    double begin_ = 0, end_ = 0;
    double frame_ = 0;
    bool playing_ = false;
    bool loop_ = false;
    std::vector<Binding> bound_;  // one per track of the document
    unsigned long long boundVersion_ = 0;
};

}  // namespace stage
