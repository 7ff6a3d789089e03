// The engine's images on the GPU: packed into a few large pages, so that quads of different pictures share
// one texture and a frame is a few draw calls. Each image is uploaded once, when first asked for, with a
// one-pixel border copied from its edge (smooth sampling never bleeds in a neighbour), and then drops its CPU
// copy of the pixels; its place is given back when the image is released. Entries are keyed by the image's
// address and checked through a weak pointer, so an address reused by a new image never finds the old
// picture. Needs the GL context current.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace stage {

class Texture;
struct DecodedImage;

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
    // Places these pictures (those of a scene about to show) on one page when they fit one, copying there those
    // that sit elsewhere: a scene's quads then share one texture. Later pictures go to that page first. The
    // copies are drawn from once commitMoves() is called, so that the scene still showing keeps its pages.
    void gather(const std::vector<std::shared_ptr<Texture>>& images);
    // The gathered scene shows now: its pictures are drawn from their copies and the old places given back.
    void commitMoves();
    // A white texel for plain-colour quads: on the page whose texture is `near` when it is a shared page (so
    // they batch with its pictures), else on the page in use. Null when no page can be made.
    const AtlasSlot* white(unsigned near = 0);
    // Gives back the places of images that are gone; a page left empty is emptied for reuse.
    void prune();
    void clear();
    // Forgets every page without touching GL: their context is gone.
    void abandon();

    size_t size() const { return entries_.size(); }
    int pageCount() const;
    // Device memory of the pages (4 bytes a texel); with `of`, only of the pages that hold one of those images.
    size_t deviceBytes(const std::vector<std::shared_ptr<Texture>>* of = nullptr) const;
    // Pages made and images uploaded so far.
    size_t uploads() const { return uploads_; }

private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        unsigned texture = 0;  // 0: a free slot in pages_
        int width = 0, height = 0;
        int live = 0;      // images placed here and not yet released
        bool own = false;  // one image too large for a shared page
        int nextY = 0;
        std::vector<Shelf> shelves;
        AtlasSlot white;  // shared pages: their white texel
    };
    struct Entry {
        std::weak_ptr<Texture> image;
        AtlasSlot slot;
        int page = -1;     // -1: the device refused it, do not retry every frame
        int x = 0, y = 0;  // the block's corner on its page, border included
        // A copy on the gathering page, drawn from once the scene that needs it shows (see commitMoves).
        AtlasSlot nextSlot;
        int nextPage = -1;
    };
    // Gives back both places of an entry that goes.
    void drop(const Entry& e);

    // Finds room for a w x h block (border included); returns the page index, or -1.
    int place(int w, int h, int& x, int& y);
    bool fits(Page& p, int w, int h, int& x, int& y);
    int newPage(int w, int h, bool own);
    void reserveWhite(Page& p);
    int pageSize();  // clamped to the device's largest texture
    void upload(Entry& e, const DecodedImage& s, int page, int x, int y);
    // Records a w x h image (border not included) placed at (x, y) of a page.
    void record(Entry& e, int page, int x, int y, int w, int h);
    // Copies an entry's block (w x h, border included) to (x, y) of another page on the device. False when the
    // device cannot read the page back (the caller uploads from the image instead).
    bool copyOnDevice(const Entry& from, int w, int h, int page, int x, int y, Entry& to);
    void release(int page);

    int pageSize_;
    int preferred_ = -1;
    bool sizeChecked_ = false;
    bool movesPending_ = false;
    std::vector<Page> pages_;
    std::unordered_map<const Texture*, Entry> entries_;
    size_t uploads_ = 0;
    unsigned copyFramebuffer_ = 0;  // reads a page when a picture moves to another
};

}  // namespace stage
