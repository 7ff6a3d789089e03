// Decoding every PNG of a pack to 8-bit RGBA on one thread, four ways, interleaved in one loop so that their
// ratios are taken under the same load: stb_image (Debian's libstb, the baseline), SDL_image and a conversion
// to RGBA32 (how textures were read before), libpng's own reader straight into a buffer, and the engine's
// decodePng. Two packs: the bundled one, and its pictures at 2x each side as ImageMagick exports them.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <stb_image.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Packs.h"
#include "engine/render/Image.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> packImages(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".png") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
    }
    return out;
}

bool stb(const std::string& bytes) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!px) return false;
    benchmark::DoNotOptimize(px[0]);
    stbi_image_free(px);
    return true;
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

void decodePack(benchmark::State& state, const std::string& root) {
    if (root.empty()) {
        state.SkipWithError("no pack");
        return;
    }
    const std::vector<std::string> images = packImages(root);
    constexpr int kWays = 4;
    Clock::duration took[kWays]{};
    bool (*const decoders[kWays])(const std::string&) = {stb, sdlImage, libpng, engine};
    for (auto _ : state) {
        for (int d = 0; d < kWays; ++d) {
            auto t0 = Clock::now();
            for (const std::string& bytes : images)
                if (!decoders[d](bytes)) state.SkipWithError("an image of the pack did not decode");
            took[d] += Clock::now() - t0;
        }
    }
    double n = static_cast<double>(state.iterations());
    auto ms = [&](int d) { return std::chrono::duration<double, std::milli>(took[d]).count() / n; };
    state.counters["images"] = static_cast<double>(images.size());
    state.counters["stb_ms"] = ms(0);
    state.counters["sdl_image_ms"] = ms(1);
    state.counters["libpng_ms"] = ms(2);
    state.counters["engine_ms"] = ms(3);
    state.counters["engine_over_stb"] = ms(3) / ms(0);
    state.counters["engine_over_libpng"] = ms(3) / ms(2);
}

void BM_DecodePack_Bundled(benchmark::State& state) { decodePack(state, CAKE_ASSET_DIR); }
BENCHMARK(BM_DecodePack_Bundled)->Unit(benchmark::kMillisecond);

void BM_DecodePack_ImageMagick2x(benchmark::State& state) { decodePack(state, scaledPack()); }
BENCHMARK(BM_DecodePack_ImageMagick2x)->Unit(benchmark::kMillisecond);

}  // namespace
