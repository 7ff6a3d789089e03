// The drawing surface and its mapping to the design space (exact fit: each axis scaled on its own).
#pragma once

#include <string>

#include "engine/base/Geometry.h"

namespace stage {

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisampling = 0;
};

enum class ResolutionPolicy { ExactFit };

class View {
public:
    View(std::string name, Size frameSize) : name_(std::move(name)), frame_(frameSize), design_(frameSize) {}

    static void setGLContextAttrs(const GLContextAttrs& attrs) { attrs_ = attrs; }
    static GLContextAttrs glContextAttrs() { return attrs_; }

    const std::string& name() const { return name_; }
    Size frameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
        design_ = {w, h};
        policy_ = policy;
    }
    Size designResolutionSize() const { return design_; }
    float scaleX() const { return design_.width > 0 ? frame_.width / design_.width : 1; }
    float scaleY() const { return design_.height > 0 ? frame_.height / design_.height : 1; }

    // Screen pixels (origin top left) to design points (origin bottom left), and back.
    Vec2 toDesign(Vec2 view) const { return {view.x / scaleX(), (frame_.height - view.y) / scaleY()}; }
    Vec2 toView(Vec2 design) const { return {design.x * scaleX(), frame_.height - design.y * scaleY()}; }

private:
    static inline GLContextAttrs attrs_{};
    std::string name_;
    Size frame_;
    Size design_;
    ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
};

}  // namespace stage
