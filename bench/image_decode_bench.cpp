// Decoding every PNG of the pack to RGBA on one thread, three ways, interleaved in one loop so that their
// ratios are taken under the same load: SDL_image and a conversion to RGBA32 (how textures were read
// before), libpng's own reader straight into a buffer, and the engine's decodePng.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each file is read whole into memory here, before the benchmark's timed loop, so disk time stays
// out of the decoders' figures. The strings hold raw bytes, zeros included.
std::vector<std::string> packImages() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(CAKE_ASSET_DIR)) {
        if (e.path().extension() != ".png") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
    }
    return out;
}

bool sdlImage(const std::string& bytes) {
    // The stream reads directly from bytes, which must outlive it. The 1 given to IMG_Load_RW
    // makes that call close the stream, even when loading fails.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* raw = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!raw) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    // A failed conversion gives null, which SDL_FreeSurface accepts, so one free serves both
    // outcomes.
    bool ok = rgba != nullptr;
    SDL_FreeSurface(rgba);
    return ok;
}

bool libpng(const std::string& bytes) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) return false;
    // Must come after the begin call, which stores the file's own format in img, and before
    // PNG_IMAGE_SIZE, which depends on it: 100 x 50 pixels in RGBA need 20000 bytes.
    img.format = PNG_FORMAT_RGBA;
    std::unique_ptr<uint8_t[]> px(new uint8_t[PNG_IMAGE_SIZE(img)]);
    bool ok = png_image_finish_read(&img, nullptr, px.get(), 0, nullptr) != 0;
    png_image_free(&img);
    return ok;
}

bool engine(const std::string& bytes) {
    stage::DecodedImage out;
    std::string error;
    return stage::decodePng(bytes, out, error);
}

void BM_DecodePack(benchmark::State& state) {
    const std::vector<std::string> images = packImages();
    // Indexed like decoders below; us(0), us(1) and us(2) rely on that order.
    Clock::duration took[3]{};
    bool (*const decoders[3])(const std::string&) = {sdlImage, libpng, engine};
    for (auto _ : state) {
        for (int d = 0; d < 3; ++d) {
            auto t0 = Clock::now();
            for (const std::string& bytes : images)
                if (!decoders[d](bytes)) state.SkipWithError("an image of the pack did not decode");
            took[d] += Clock::now() - t0;
        }
    }
    double n = static_cast<double>(state.iterations());
    // Average microseconds for one pass over the whole pack, not for one image. With 4000 for the
    // engine and 8000 for SDL_image, the ratio is 0.5: below 1 the engine is faster.
    auto us = [&](int d) { return std::chrono::duration<double, std::micro>(took[d]).count() / n; };
    state.counters["images"] = static_cast<double>(images.size());
    state.counters["sdl_image_us"] = us(0);
    state.counters["libpng_us"] = us(1);
    state.counters["engine_us"] = us(2);
    state.counters["engine_over_sdl_image"] = us(2) / us(0);
    state.counters["engine_over_libpng"] = us(2) / us(1);
}
BENCHMARK(BM_DecodePack)->Unit(benchmark::kMillisecond);

}  // namespace
