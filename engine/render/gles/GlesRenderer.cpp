#include "engine/render/gles/GlesRenderer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/render/gles/GlesContext.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace stage {

namespace {

constexpr int kPageSize = 2048;
// 16-bit indices reach 65536 vertices: a draw takes at most this many quads.
constexpr int kQuadsPerDraw = 16384;

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform vec2 u_scale;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    // Screen pixels (origin top left) to clip space.
    gl_Position = vec4(a_position * u_scale + vec2(-1.0, 1.0), 0.0, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(u_texture, v_uv) * v_color;
}
)";

enum Attribute : GLuint { kPosition = 0, kColor = 1, kUv = 2 };

// Whether a shader compiled or a program linked; if not, logs the driver's reason after `failure` and
// deletes the object. Shaders and programs have twin calls for this.
bool succeeded(GLuint object, GLenum status, decltype(&glGetShaderiv) getStatus, decltype(&glGetShaderInfoLog) getLog,
               decltype(&glDeleteShader) remove, const char* failure) {
    GLint ok = 0;
    getStatus(object, status, &ok);
    if (ok) return true;
    char log[512] = {};
    getLog(object, sizeof log, nullptr, log);
    STAGE_LOGE("GLES", "%s: %s", failure, log);
    remove(object);
    return false;
}

GLuint compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    if (!succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader,
                   "shader does not compile"))
        return 0;
    return s;
}

void setBlend(Blend b) {
    // The software renderer's formulas: source over with destination alpha accumulated, or additive colour
    // with destination alpha kept.
    if (b == Blend::Add) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

GlesRenderer::GlesRenderer(int width, int height) : width_(width), height_(height), atlas_(kPageSize) {
    if (!glesContextCurrent()) {
        STAGE_LOGW("GLES", "no OpenGL ES 2 context is current on this thread");
        return;
    }
    context_ = eglGetCurrentContext();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    if (!build()) return;
    STAGE_LOGD("GLES", "drawing with %s, %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

GlesRenderer::~GlesRenderer() {
    // Names of a context that is gone (a host that lost its surface) may now belong to another one.
    if (!program_ || eglGetCurrentContext() != context_) {
        atlas_.abandon();
        return;
    }
    atlas_.clear();
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteProgram(program_);
}

bool GlesRenderer::build() {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glBindAttribLocation(p, kPosition, "a_position");
    glBindAttribLocation(p, kColor, "a_color");
    glBindAttribLocation(p, kUv, "a_uv");
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!succeeded(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, "shaders do not link"))
        return false;
    locScale_ = glGetUniformLocation(p, "u_scale");
    locTexture_ = glGetUniformLocation(p, "u_texture");

    // Every quad is two triangles of its four vertices; one index buffer serves every draw.
    std::vector<GLushort> indices;
    indices.reserve(size_t(kQuadsPerDraw) * 6);
    for (int q = 0; q < kQuadsPerDraw; ++q)
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<GLushort>(q * 4 + k));
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    program_ = p;
    return true;
}

bool GlesRenderer::ownsCurrentContext() const { return context_ && eglGetCurrentContext() == context_; }

void GlesRenderer::resize(int width, int height) {
    width_ = width;
    height_ = height;
}

namespace {

// Every picture below `n` that may be drawn: hidden nodes and idle emitters included.
void collectImages(const Node& n, std::vector<std::shared_ptr<Texture>>& out) {
    if (auto* s = dynamic_cast<const Sprite*>(&n)) {
        if (s->texture()) out.push_back(s->texture());
    } else if (auto* p = dynamic_cast<const ProgressTimer*>(&n)) {
        if (p->sprite() && p->sprite()->texture()) out.push_back(p->sprite()->texture());
    } else if (auto* ps = dynamic_cast<const ParticleSystem*>(&n)) {
        if (ps->texture()) out.push_back(ps->texture());
    }
    for (const auto& c : n.children()) collectImages(*c, out);
}

}  // namespace

void GlesRenderer::prepare(Scene* incoming) {
    if (incoming == prepared_) return;
    prepared_ = incoming;
    if (!incoming) return;
    // Waits for the decodes still running: the frame that builds a scene is the one that pays for its pictures.
    std::vector<std::shared_ptr<Texture>> images;
    collectImages(*incoming, images);
    images.push_back(list_.disc());
    std::sort(images.begin(), images.end());
    images.erase(std::unique(images.begin(), images.end()), images.end());
    atlas_.gather(images);
}

bool GlesRenderer::renderFrame() {
    stats_ = {};
    if (!valid() || width_ <= 0 || height_ <= 0) return false;
    if (eglGetCurrentContext() != context_) {
        STAGE_LOGW("GLES", "the context this renderer was made with is not current");
        return false;
    }
    size_t uploads = atlas_.uploads();

    // The host may have changed any of this since the last frame.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    atlas_.prune();
    atlas_.white();  // the first page, made before a fade needs its white texel
    list_.build(width_, height_);
    if (Engine::running()) {
        Director& d = Engine::get().director();
        prepare(d.incomingScene() ? d.incomingScene() : d.runningScene());
        // The gathered scene shows from the fade's midpoint on: from then on it draws from its own page.
        if (!d.inTransition() || d.fadeProgress() >= 0.5f) atlas_.commitMoves();
    }
    stats_.quads = list_.quadCount();
    if (list_.quadCount() > 0) draw();
    list_.clear();
    stats_.textureUploads = static_cast<int>(atlas_.uploads() - uploads);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) STAGE_LOGW("GLES", "frame drawn with GL error 0x%x", e);
    return true;
}

void GlesRenderer::draw() {
    // Texture coordinates move into each image's place on its page; a run whose image has no place is left out.
    const auto& src = list_.vertices();
    const auto& runs = list_.runs();
    vertices_.resize(src.size());
    std::vector<unsigned>& textures = runTextures_;
    textures.assign(runs.size(), 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        const AtlasSlot* slot = runs[i].texture ? atlas_.get(runs[i].texture) : atlas_.white(i ? textures[i - 1] : 0);
        if (!slot || !slot->texture) continue;
        textures[i] = slot->texture;
        // Corners on whole pixels and whole texels, cut towards zero: what SDL's software rasteriser does with
        // them, so that both renderers show the same picture.
        float tw = runs[i].texture ? static_cast<float>(runs[i].texture->width()) : 1;
        float th = runs[i].texture ? static_cast<float>(runs[i].texture->height()) : 1;
        size_t first = size_t(runs[i].firstQuad) * 4, last = first + size_t(runs[i].quadCount) * 4;
        for (size_t k = first; k < last; ++k) {
            const DrawVertex& s = src[k];
            float u = std::trunc(s.uv.x * tw) / tw, v = std::trunc(s.uv.y * th) / th;
            vertices_[k] =
                Vertex{std::trunc(s.position.x), std::trunc(s.position.y), s.color.r, s.color.g, s.color.b, s.color.a,
                       slot->u0 + u * slot->su,  slot->v0 + v * slot->sv};
        }
    }

    glUseProgram(program_);
    glUniform2f(locScale_, 2.0f / width_, -2.0f / height_);
    glUniform1i(locTexture_, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kUv);

    unsigned bound = 0;
    bool blendSet = false;
    Blend blend = Blend::Alpha;
    for (size_t i = 0; i < runs.size();) {
        // Consecutive runs on one page with one blend mode are one draw.
        size_t j = i + 1;
        int quads = runs[i].quadCount;
        while (j < runs.size() && textures[j] == textures[i] && runs[j].blend == runs[i].blend)
            quads += runs[j++].quadCount;
        unsigned tex = textures[i];
        int first = runs[i].firstQuad;
        Blend b = runs[i].blend;
        i = j;
        if (!tex) continue;
        if (tex != bound) glBindTexture(GL_TEXTURE_2D, bound = tex);
        if (!blendSet || b != blend) setBlend(blend = b), blendSet = true;
        for (int done = 0; done < quads; done += kQuadsPerDraw) {
            int n = std::min(kQuadsPerDraw, quads - done);
            // No base vertex in ES 2: the attributes start at the draw's first quad instead.
            auto base = static_cast<uintptr_t>(size_t(first + done) * 4 * sizeof(Vertex));
            constexpr GLsizei stride = sizeof(Vertex);
            glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, x)));
            glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, r)));
            glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Vertex, u)));
            glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
            ++stats_.drawCalls;
        }
    }
    glDisableVertexAttribArray(kPosition);
    glDisableVertexAttribArray(kColor);
    glDisableVertexAttribArray(kUv);
}

Image GlesRenderer::readPixels() const {
    Image img;
    if (!valid() || width_ <= 0 || height_ <= 0) return img;
    std::vector<Color> raw(size_t(width_) * size_t(height_));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) {
        STAGE_LOGW("GLES", "cannot read the frame back");
        return img;
    }
    // GL's rows run from the bottom.
    img.width = width_;
    img.height = height_;
    img.pixels.resize(raw.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(&img.pixels[size_t(y) * size_t(width_)], &raw[size_t(height_ - 1 - y) * size_t(width_)],
                    size_t(width_) * sizeof(Color));
    return img;
}

}  // namespace stage
