#include "engine/render/gles/GlesAtlas.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/TextureCache.h"

namespace stage {

namespace {

constexpr int kBorder = 1;  // copied edge pixels around each image

// The image's RGBA rows with its edge pixels repeated once around it.
std::vector<uint8_t> bordered(const DecodedImage& s) {
    int w = s.width + 2 * kBorder, h = s.height + 2 * kBorder;
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        int sy = std::clamp(y - kBorder, 0, s.height - 1);
        const uint8_t* src = s.rgba.get() + size_t(sy) * size_t(s.width) * 4;
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
        std::memcpy(dst + size_t(kBorder) * 4, src, size_t(s.width) * 4);
        for (int b = 0; b < kBorder; ++b) {
            std::memcpy(dst + size_t(b) * 4, src, 4);
            std::memcpy(dst + size_t(kBorder + s.width + b) * 4, src + size_t(s.width - 1) * 4, 4);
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
    if (copyFramebuffer_) glDeleteFramebuffers(1, &copyFramebuffer_);
    copyFramebuffer_ = 0;
    pages_.clear();
    entries_.clear();
    preferred_ = -1;
    movesPending_ = false;
}

void GlesAtlas::abandon() {
    copyFramebuffer_ = 0;
    pages_.clear();
    entries_.clear();
    preferred_ = -1;
    movesPending_ = false;
}

int GlesAtlas::pageCount() const {
    return static_cast<int>(std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.texture; }));
}

size_t GlesAtlas::deviceBytes(const std::vector<std::shared_ptr<Texture>>* of) const {
    std::vector<char> counted(pages_.size(), of ? 0 : 1);
    if (of)
        for (const auto& image : *of) {
            auto it = image ? entries_.find(image.get()) : entries_.end();
            if (it == entries_.end() || it->second.image.lock() != image) continue;
            for (int page : {it->second.page, it->second.nextPage})
                if (page >= 0) counted[size_t(page)] = 1;
        }
    size_t bytes = 0;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (counted[i] && pages_[i].texture) bytes += size_t(pages_[i].width) * size_t(pages_[i].height) * 4;
    return bytes;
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
    if (!own) {
        // A white texel (in a 3 x 3 block, so smooth sampling stays white) for plain-colour quads, so that they
        // batch with the pictures of the page.
        const std::vector<uint8_t> white(size_t{9} * 4, 255);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 3, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        ++uploads_;
        reserveWhite(p);
    }
    int index = static_cast<int>(pages_.size());
    for (size_t i = 0; i < pages_.size(); ++i)
        if (!pages_[i].texture) {
            index = static_cast<int>(i);
            break;
        }
    if (index == static_cast<int>(pages_.size())) pages_.emplace_back();
    pages_[index] = std::move(p);
    return index;
}

void GlesAtlas::reserveWhite(Page& p) {
    int x = 0, y = 0;
    fits(p, 3, 3, x, y);  // the first place of an empty page: (0, 0), where the white block is
    p.white = AtlasSlot{p.texture, 1.5f / p.width, 1.5f / p.height, 0, 0};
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

int GlesAtlas::pageSize() {
    if (!sizeChecked_) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
        if (most > 0) pageSize_ = std::min(pageSize_, static_cast<int>(most));
        sizeChecked_ = true;
    }
    return pageSize_;
}

int GlesAtlas::place(int w, int h, int& x, int& y) {
    if (w > pageSize() / 2 || h > pageSize_ / 2) {
        // Too large to share a page well: a texture of its own.
        x = y = 0;
        return newPage(w, h, true);
    }
    // The page of the scene being shown first, so that its pictures stay together.
    if (preferred_ >= 0 && preferred_ < static_cast<int>(pages_.size()) && pages_[preferred_].texture &&
        fits(pages_[preferred_], w, h, x, y))
        return preferred_;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].texture && fits(pages_[i], w, h, x, y)) return static_cast<int>(i);
    int page = newPage(pageSize_, pageSize_, false);
    if (page >= 0 && !fits(pages_[page], w, h, x, y)) return -1;
    return page;
}

const AtlasSlot* GlesAtlas::white(unsigned near) {
    int any = -1;
    for (size_t i = 0; i < pages_.size(); ++i) {
        const Page& p = pages_[i];
        if (!p.texture || p.own) continue;
        if (p.texture == near) return &p.white;
        if (any < 0 || static_cast<int>(i) == preferred_) any = static_cast<int>(i);
    }
    if (any < 0) any = newPage(pageSize(), pageSize(), false);
    return any >= 0 ? &pages_[any].white : nullptr;
}

const AtlasSlot* GlesAtlas::get(const std::shared_ptr<Texture>& image) {
    if (!image) return nullptr;
    auto it = entries_.find(image.get());
    if (it != entries_.end()) {
        if (it->second.image.lock() == image) return it->second.page >= 0 ? &it->second.slot : nullptr;
        // Same address, different image: the old one was released and its memory reused.
        drop(it->second);
        entries_.erase(it);
    }
    const DecodedImage* px = image->pixels();
    if (!px) return nullptr;
    const DecodedImage& s = *px;
    Entry e;
    e.image = image;
    int x = 0, y = 0;
    int page = s.width > 0 && s.height > 0 ? place(s.width + 2 * kBorder, s.height + 2 * kBorder, x, y) : -1;
    if (page < 0) STAGE_LOGW("GLES", "no room on the GPU for %s (%dx%d)", image->path().c_str(), s.width, s.height);
    else upload(e, s, page, x, y);
    image->releasePixels();  // on the device now; the shots' software renderer decodes its own copy
    auto pos = entries_.insert_or_assign(image.get(), std::move(e)).first;
    return pos->second.page >= 0 ? &pos->second.slot : nullptr;
}

void GlesAtlas::upload(Entry& e, const DecodedImage& s, int page, int x, int y) {
    std::vector<uint8_t> px = bordered(s);
    Page& p = pages_[page];
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, s.width + 2 * kBorder, s.height + 2 * kBorder, GL_RGBA, GL_UNSIGNED_BYTE,
                    px.data());
    ++uploads_;
    record(e, page, x, y, s.width, s.height);
}

void GlesAtlas::record(Entry& e, int page, int x, int y, int w, int h) {
    Page& p = pages_[page];
    ++p.live;
    e.page = page;
    e.x = x, e.y = y;
    e.slot = AtlasSlot{p.texture, float(x + kBorder) / p.width, float(y + kBorder) / p.height, float(w) / p.width,
                       float(h) / p.height};
}

bool GlesAtlas::copyOnDevice(const Entry& from, int w, int h, int page, int x, int y, Entry& to) {
    // The block (border included) read from its page through a framebuffer and written into the other page:
    // no CPU copy of the pixels is needed, nor kept, for a picture that moves.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (!copyFramebuffer_) glGenFramebuffers(1, &copyFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pages_[from.page].texture, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok) {
        glBindTexture(GL_TEXTURE_2D, pages_[page].texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, from.x, from.y, w, h);
        ok = glGetError() == GL_NO_ERROR;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (!ok) return false;
    ++uploads_;
    record(to, page, x, y, w - 2 * kBorder, h - 2 * kBorder);
    return true;
}

void GlesAtlas::gather(const std::vector<std::shared_ptr<Texture>>& images) {
    struct Item {
        std::shared_ptr<Texture> image;
        int w, h;  // with the border
        int page;  // where it is now, -1: not on the GPU yet
    };
    std::vector<Item> items;
    std::vector<int> count(pages_.size(), 0);
    for (const auto& image : images) {
        if (!image) continue;
        image->finishDecode();  // waits for the decode
        const int w = image->width() + 2 * kBorder, h = image->height() + 2 * kBorder;
        if (w > pageSize() / 2 || h > pageSize() / 2) {
            get(image);  // a texture of its own in any case
            continue;
        }
        auto it = entries_.find(image.get());
        int page = it != entries_.end() && it->second.image.lock() == image ? it->second.page : -1;
        if (page < 0 && !image->pixels()) continue;  // damaged: nothing to place
        if (page >= 0) ++count[page];
        items.push_back(Item{image, w, h, page});
    }
    if (items.empty()) return;
    // Whether every picture not yet on `page` fits in what is left of it.
    auto fitAll = [&](int page) {
        Page trial = pages_[page];
        int x, y;
        for (const Item& i : items)
            if (i.page != page && !fits(trial, i.w, i.h, x, y)) return false;
        return true;
    };
    // The page that holds most of them already, else an empty one, else a new one.
    int target = -1;
    if (!count.empty()) {
        int best = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
        if (count[best] > 0 && fitAll(best)) target = best;
    }
    for (size_t p = 0; p < pages_.size() && target < 0; ++p)
        if (pages_[p].texture && !pages_[p].own && pages_[p].live == 0 && fitAll(static_cast<int>(p)))
            target = static_cast<int>(p);
    if (target < 0) {
        target = newPage(pageSize(), pageSize(), false);
        if (target >= 0 && !fitAll(target)) target = -1;
    }
    if (target < 0) {
        // More than a page's worth: placed wherever there is room.
        for (const Item& i : items) get(i.image);
        return;
    }
    preferred_ = target;
    for (const Item& i : items) {
        if (i.page == target) continue;
        int x = 0, y = 0;
        fits(pages_[target], i.w, i.h, x, y);
        auto it = entries_.find(i.image.get());
        if (i.page >= 0) {
            // On another page: a copy here, drawn from once this scene shows.
            Entry& e = it->second;
            if (e.nextPage >= 0) release(e.nextPage);
            Entry copy;
            if (!copyOnDevice(e, i.w, i.h, target, x, y, copy)) {
                const DecodedImage* px = i.image->pixels();  // decoded again: the device copy failed
                if (!px) continue;
                upload(copy, *px, target, x, y);
                i.image->releasePixels();
            }
            e.nextPage = copy.page;
            e.nextSlot = copy.slot;
            movesPending_ = true;
            continue;
        }
        if (it != entries_.end()) {
            // An address reused by a new picture: the old places are given back.
            drop(it->second);
            entries_.erase(it);
        }
        Entry e;
        e.image = i.image;
        upload(e, *i.image->pixels(), target, x, y);
        i.image->releasePixels();
        entries_.insert_or_assign(i.image.get(), std::move(e));
    }
}

void GlesAtlas::drop(const Entry& e) {
    release(e.page);
    release(e.nextPage);
}

void GlesAtlas::commitMoves() {
    if (!movesPending_) return;
    movesPending_ = false;
    for (auto& [key, e] : entries_) {
        if (e.nextPage < 0) continue;
        int old = e.page;
        e.page = e.nextPage, e.slot = e.nextSlot;
        e.nextPage = -1;
        release(old);
    }
}

void GlesAtlas::release(int page) {
    if (page < 0 || page >= static_cast<int>(pages_.size())) return;
    Page& p = pages_[page];
    if (--p.live > 0) return;
    if (p.own) {
        glDeleteTextures(1, &p.texture);
        p = Page{};
        return;
    }
    int shared = static_cast<int>(
        std::count_if(pages_.begin(), pages_.end(), [](const Page& q) { return q.texture && !q.own; }));
    if (shared > 1 && page != preferred_) {
        // An empty page goes back to the device, unless it is the only one or the one in use.
        glDeleteTextures(1, &p.texture);
        p = Page{};
        return;
    }
    // Empty: the whole page is free again (the pixels are overwritten as places are handed out).
    p.shelves.clear();
    p.nextY = 0;
    reserveWhite(p);
}

void GlesAtlas::prune() {
    std::erase_if(entries_, [this](auto& kv) {
        if (!kv.second.image.expired()) return false;
        drop(kv.second);
        return true;
    });
}

}  // namespace stage
