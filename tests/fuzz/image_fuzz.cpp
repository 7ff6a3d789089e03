// Image files through the texture loader (header on the caller's thread, pixels on a worker): any bytes under
// a pack name give nothing, or a texture within the size cap whose pixels, when sound, fill its size.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/TextureCache.h"
#include "engine/render/Image.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine(fuzz::scratchDir() + "/pack");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeFile(fuzz::scratchDir() + "/pack/art/fuzz.png", data, size);
    stage::TextureCache& cache = stage::Engine::get().textures();
    cache.removeAllTextures();
    if (auto tex = cache.addImage("art/fuzz.png")) {
        // A sound header within the cap; pixels only when the data is sound too.
        if (tex->width() <= 0 || tex->height() <= 0 || tex->width() > stage::kMaxImageSide ||
            tex->height() > stage::kMaxImageSide)
            std::abort();
        if (const stage::DecodedImage* s = tex->pixels()) {
            if (s->width != tex->width() || s->height != tex->height()) std::abort();
            // Touch the last pixel: the buffer is as large as the header claims.
            volatile uint8_t last = s->rgba[size_t(s->width) * size_t(s->height) * 4 - 1];
            (void)last;
        }
    }
    cache.removeAllTextures();
    return 0;
}
