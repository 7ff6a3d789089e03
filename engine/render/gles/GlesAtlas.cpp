#include "engine/render/gles/GlesAtlas.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/TextureCache.h"

namespace stage {

namespace {

constexpr int kBorder = 1;  // copied edge pixels around each image

// The image's RGBA rows with its edge pixels repeated once around it.
std::vector<uint8_t> bordered(const SDL_Surface& s) {
    int w = s.w + 2 * kBorder, h = s.h + 2 * kBorder;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        int sy = std::clamp(y - kBorder, 0, s.h - 1);
        const uint8_t* src = static_cast<const uint8_t*>(s.pixels) + size_t(sy) * size_t(s.pitch);
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
        std::memcpy(dst + kBorder * 4, src, size_t(s.w) * 4);
        for (int b = 0; b < kBorder; ++b) {
            std::memcpy(dst + b * 4, src, 4);
            std::memcpy(dst + size_t(kBorder + s.w + b) * 4, src + size_t(s.w - 1) * 4, 4);
        }
    }
    return out;
}

}  // namespace

GlesAtlas::GlesAtlas(int pageSize) : pageSize_(pageSize) {}

GlesAtlas::~GlesAtlas() { clear(); }

void GlesAtlas::clear() {
    for (Page& p : pages_)
        if (p.texture) glDeleteTextures(1, &p.texture);
    pages_.clear();
    entries_.clear();
    whiteMade_ = false;
}

void GlesAtlas::abandon() {
    pages_.clear();
    entries_.clear();
    whiteMade_ = false;
}

int GlesAtlas::pageCount() const {
    return static_cast<int>(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.texture; }));
}

int GlesAtlas::newPage(int w, int h, bool own) {
    Page p;
    p.width = w, p.height = h, p.own = own;
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // Art is drawn scaled (backgrounds at 2x, the exact-fit stretch): smooth it rather than show pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ++uploads_;
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &p.texture);
        STAGE_LOGW("GLES", "cannot make a %dx%d texture page", w, h);
        return -1;
    }
    for (size_t i = 0; i < pages_.size(); ++i)
        if (!pages_[i].texture) {
            pages_[i] = std::move(p);
            return static_cast<int>(i);
        }
    pages_.push_back(std::move(p));
    return static_cast<int>(pages_.size() - 1);
}

bool GlesAtlas::fits(Page& p, int w, int h, int& x, int& y) {
    if (p.own || w > p.width || h > p.height) return false;
    // The lowest shelf that is tall enough without wasting more than half its height, else a new shelf.
    for (Shelf& s : p.shelves) {
        if (s.height >= h && s.height <= h * 2 && s.x + w <= p.width) {
            x = s.x, y = s.y;
            s.x += w;
            return true;
        }
    }
    if (p.nextY + h > p.height) return false;
    p.shelves.push_back(Shelf{p.nextY, h, w});
    x = 0, y = p.nextY;
    p.nextY += h;
    return true;
}

int GlesAtlas::place(int w, int h, int& x, int& y) {
    if (!sizeChecked_) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        if (most > 0) pageSize_ = std::min(pageSize_, static_cast<int>(most));
        sizeChecked_ = true;
    }
    if (w > pageSize_ / 2 || h > pageSize_ / 2) {
        // Too large to share a page well: a texture of its own.
        x = y = 0;
        return newPage(w, h, true);
    }
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].texture && fits(pages_[i], w, h, x, y)) return static_cast<int>(i);
    int page = newPage(pageSize_, pageSize_, false);
    if (page >= 0 && !fits(pages_[page], w, h, x, y)) return -1;
    return page;
}

const AtlasSlot& GlesAtlas::white() {
    if (!whiteMade_) {
        int x = 0, y = 0;
        int page = place(3, 3, x, y);
        if (page >= 0) {
            const uint8_t px[9 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
            glBindTexture(GL_TEXTURE_2D, pages_[page].texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, px);
            ++uploads_;
            ++pages_[page].live;  // never released
            const Page& p = pages_[page];
            // Every texture coordinate lands on the middle texel.
            white_ = AtlasSlot{p.texture, (x + 1.5f) / p.width, (y + 1.5f) / p.height, 0, 0};
        }
        whiteMade_ = true;
    }
    return white_;
}

const AtlasSlot* GlesAtlas::get(const std::shared_ptr<Texture>& image) {
    if (!image || !image->surface()) return nullptr;
    auto it = entries_.find(image.get());
    if (it != entries_.end()) {
        if (it->second.image.lock() == image) return it->second.page >= 0 ? &it->second.slot : nullptr;
        // Same address, different image: the old one was released and its memory reused.
        release(it->second.page);
        entries_.erase(it);
    }
    const SDL_Surface& s = *image->surface();
    Entry e{image, {}, -1};
    int x = 0, y = 0;
    int page = s.w > 0 && s.h > 0 ? place(s.w + 2 * kBorder, s.h + 2 * kBorder, x, y) : -1;
    if (page < 0) {
        STAGE_LOGW("GLES", "no room on the GPU for %s (%dx%d)", image->path().c_str(), s.w, s.h);
    } else {
        std::vector<uint8_t> px = bordered(s);
        Page& p = pages_[page];
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, s.w + 2 * kBorder, s.h + 2 * kBorder, GL_RGBA, GL_UNSIGNED_BYTE,
                        px.data());
        ++uploads_;
        ++p.live;
        e.page = page;
        e.slot = AtlasSlot{p.texture, float(x + kBorder) / p.width, float(y + kBorder) / p.height,
                           float(s.w) / p.width, float(s.h) / p.height};
    }
    auto pos = entries_.insert_or_assign(image.get(), std::move(e)).first;
    return pos->second.page >= 0 ? &pos->second.slot : nullptr;
}

void GlesAtlas::release(int page) {
    if (page < 0 || page >= static_cast<int>(pages_.size())) return;
    Page& p = pages_[page];
    if (--p.live > 0) return;
    if (p.own) {
        glDeleteTextures(1, &p.texture);
        p = Page{};
    } else {
        // Empty: the whole page is free again (the pixels are overwritten as places are handed out).
        p.shelves.clear();
        p.nextY = 0;
    }
}

void GlesAtlas::prune() {
    std::erase_if(entries_, [this](auto& kv) {
        if (!kv.second.image.expired()) return false;
        release(kv.second.page);
        return true;
    });
}

}  // namespace stage
