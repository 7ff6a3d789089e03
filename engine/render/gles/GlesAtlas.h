// The engine's images on the GPU: packed into a few large pages, so that quads of different pictures share
// one texture and a frame is a few draw calls. Each image is uploaded once, when first asked for, with a
// one-pixel border copied from its edge (smooth sampling never bleeds in a neighbour), and its place is given
// back when the image is released. Entries are keyed by the image's address and checked through a weak
// pointer, so an address reused by a new image never finds the old picture. Needs the GL context current.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace stage {

class Texture;

// Where an image sits: its texture coordinates (0..1 of the image) map to u0 + u * su, v0 + v * sv.
struct AtlasSlot {
    unsigned texture = 0;
    float u0 = 0, v0 = 0, su = 0, sv = 0;
};

class GlesAtlas {
public:
    explicit GlesAtlas(int pageSize);  // clamped to the device's largest texture when first used
    ~GlesAtlas();
    GlesAtlas(const GlesAtlas&) = delete;
    GlesAtlas& operator=(const GlesAtlas&) = delete;

    // Null when the image has no pixels or the device refused it (logged once per image).
    const AtlasSlot* get(const std::shared_ptr<Texture>& image);
    // One white texel in the first page, for plain-colour quads (so they batch with pictures).
    const AtlasSlot& white();
    // Gives back the places of images that are gone; a page left empty is emptied for reuse.
    void prune();
    void clear();
    // Forgets every page without touching GL: their context is gone.
    void abandon();

    size_t size() const { return entries_.size(); }
    int pageCount() const;
    // Pages made and images uploaded so far.
    size_t uploads() const { return uploads_; }

private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        unsigned texture = 0;  // 0: a free slot in pages_
        int width = 0, height = 0;
        int live = 0;          // images placed here and not yet released
        bool own = false;      // one image too large for a shared page
        int nextY = 0;
        std::vector<Shelf> shelves;
    };
    struct Entry {
        std::weak_ptr<Texture> image;
        AtlasSlot slot;
        int page = -1;  // -1: the device refused it, do not retry every frame
    };

    // Finds room for a w x h block (border included); returns the page index, or -1.
    int place(int w, int h, int& x, int& y);
    bool fits(Page& p, int w, int h, int& x, int& y);
    int newPage(int w, int h, bool own);
    void release(int page);

    int pageSize_;
    bool sizeChecked_ = false;
    std::vector<Page> pages_;
    std::unordered_map<const Texture*, Entry> entries_;
    AtlasSlot white_;
    bool whiteMade_ = false;
    size_t uploads_ = 0;
};

}  // namespace stage
