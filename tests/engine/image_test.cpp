// Image files into textures: only PNG, only up to the size cap, refused from the header with one log line;
// the fast reading gives exactly libpng's pixels; decoding on the workers never loses or leaks a texture.
#include <gtest/gtest.h>

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/TextureCache.h"
#include "engine/render/Image.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Files.h"
#include "tests/support/PngFiles.h"
#include "tests/support/TempAssets.h"

namespace {

using namespace stage;
using testing_support::EngineFixture;
using testing_support::TempAssets;

// libpng's writing of w x h pixels of the given layout (PNG_FORMAT_*).
std::string pngOf(int w, int h, png_uint_32 format, const std::vector<uint8_t>& px) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A PNG of the given layout, its pixels a fixed pattern with noise, so that the encoder chooses varied row
// filters and large images span several data chunks.
std::string encode(int w, int h, png_uint_32 format) {
    png_image img{};
    img.width = w;
    img.height = h;
    img.format = format;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    uint32_t seed = 12345;
    for (size_t i = 0; i < px.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        px[i] = uint8_t((i / 7) * 3 + ((seed >> 16) & 0x0f));
    }
    return pngOf(w, h, format, px);
}

void putBigEndian(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
}

// A small valid PNG whose header claims another size (checksum made good).
std::string claiming(uint32_t w, uint32_t h) {
    std::string s = encode(1, 1, PNG_FORMAT_RGBA);
    putBigEndian(s, 16, w);
    putBigEndian(s, 20, h);
    putBigEndian(s, 29, libdeflate_crc32(0, s.data() + 12, 17));
    return s;
}

// libpng's own reading, the reference for every image: its plain reader's samples, gamma left alone.
std::vector<uint8_t> reference(const std::string& bytes, int& w, int& h) { return testpng::reference(bytes, w, h); }

void expectSameAsLibpng(const std::string& bytes, const std::string& label) {
    int w = 0, h = 0;
    std::vector<uint8_t> want = reference(bytes, w, h);
    ASSERT_FALSE(want.empty()) << label;
    DecodedImage got;
    std::string error;
    ASSERT_TRUE(decodePng(bytes, got, error)) << label << ": " << error;
    ASSERT_EQ(got.width, w) << label;
    ASSERT_EQ(got.height, h) << label;
    EXPECT_EQ(std::memcmp(got.rgba.get(), want.data(), want.size()), 0) << label;
}

TEST(ImageDecode, EveryPackImageMatchesLibpng) {
    int n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(CAKE_ASSET_DIR)) {
        if (e.path().extension() != ".png") continue;
        expectSameAsLibpng(testsupport::readFile(e.path()), e.path().string());
        ++n;
    }
    EXPECT_GT(n, 0);
}

TEST(ImageDecode, EveryLayoutMatchesLibpng) {
    const struct {
        const char* name;
        png_uint_32 format;
    } layouts[] = {
        {"grey", PNG_FORMAT_GRAY},
        {"grey+alpha", PNG_FORMAT_GA},
        {"rgb", PNG_FORMAT_RGB},
        {"rgba", PNG_FORMAT_RGBA},
        {"bgra", PNG_FORMAT_BGRA},
        {"16-bit rgba", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_LINEAR},
        {"16-bit grey", PNG_FORMAT_LINEAR_Y},
    };
    for (const auto& l : layouts) {
        for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {257, 190}}) {
            expectSameAsLibpng(encode(w, h, l.format), std::string(l.name) + " " + std::to_string(w));
        }
    }
    // The cap itself is allowed.
    expectSameAsLibpng(encode(kMaxImageSide, 2, PNG_FORMAT_RGBA), "at the cap");
}

// Only an image whose every alpha is 255 counts as opaque (it is then copied rather than blended, so one
// missed translucent pixel would show as a solid one).
TEST(ImageDecode, OpacityComesFromEveryAlpha) {
    auto opaque = [](const std::string& bytes) {
        DecodedImage out;
        std::string error;
        EXPECT_TRUE(decodePng(bytes, out, error)) << error;
        return out.opaque;
    };
    // 257 x 3: whole blocks of 64 pixels and a tail of 3.
    auto rgba = [](int translucent) {
        std::vector<uint8_t> px(size_t(257) * 3 * 4, 0xff);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = uint8_t(i);
        if (translucent >= 0) px[size_t(translucent) * 4 + 3] = 254;
        return pngOf(257, 3, PNG_FORMAT_RGBA, px);
    };
    EXPECT_TRUE(opaque(rgba(-1)));
    for (int at : {0, 700, 770}) EXPECT_FALSE(opaque(rgba(at))) << "translucent pixel " << at;
    EXPECT_TRUE(opaque(encode(5, 3, PNG_FORMAT_RGB)));
    EXPECT_FALSE(opaque(encode(5, 3, PNG_FORMAT_GA)));
}

// A PNG built by hand: the rows filtered with the given filter types in turn (libpng's writer picks its own),
// then `extra` chunks (type + data) after the header. 8 bits a sample.
std::string handMade(int w, int h, int colourType, const std::vector<uint8_t>& px, const std::vector<int>& filters,
                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    const size_t bpp = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
    const size_t stride = size_t(w) * bpp;
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        const int f = filters[size_t(y) % filters.size()];
        raw.push_back(uint8_t(f));
        for (size_t i = 0; i < stride; ++i) {
            auto at = [&](int row, long col) -> int {
                return row < 0 || col < 0 ? 0 : px[size_t(row) * stride + size_t(col)];
            };
            const long x = long(i), left = x - long(bpp);
            const int a = at(y, left), b = at(y - 1, x), c = at(y - 1, left);
            int pred = 0;
            if (f == 1) pred = a;
            if (f == 2) pred = b;
            if (f == 3) pred = (a + b) / 2;
            if (f == 4) {
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            raw.push_back(uint8_t(at(y, x) - pred));
        }
    }
    std::vector<uint8_t> z(raw.size() + raw.size() / 100 + 64);
    uLongf zn = z.size();
    EXPECT_EQ(compress(z.data(), &zn, raw.data(), raw.size()), Z_OK);
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string c(4, '\0');
        putBigEndian(c, 0, uint32_t(data.size()));
        c += type + data + std::string(4, '\0');
        putBigEndian(c, c.size() - 4, libdeflate_crc32(0, c.data() + 4, data.size() + 4));
        return c;
    };
    std::string header(13, '\0');
    putBigEndian(header, 0, uint32_t(w));
    putBigEndian(header, 4, uint32_t(h));
    header[8] = 8;
    header[9] = char(colourType);
    std::string out = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    for (const auto& [type, data] : extra) out += chunk(type, data);
    return out + chunk("IDAT", std::string(z.begin(), z.begin() + long(zn))) + chunk("IEND", "");
}

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> px(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245 + 12345;
        // Smooth runs with noise on top: every branch of each predictor gets taken.
        px[i] = uint8_t((i % 97) * 5 + ((seed >> 16) & 0x3f));
    }
    return px;
}

// Each row filter, alone and mixed, on every 8-bit layout and on narrow rows (one or two pixels).
TEST(ImageDecode, EveryFilterOnEveryLayoutMatchesLibpng) {
    const std::vector<std::vector<int>> filterSets = {{0}, {1}, {2}, {3}, {4}, {4, 1, 3, 2, 0, 4, 4}};
    for (int colourType : {0, 2, 4, 6}) {
        const size_t bpp = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
        for (auto [w, h] : {std::pair{1, 4}, {2, 3}, {67, 9}}) {
            for (size_t f = 0; f < filterSets.size(); ++f) {
                auto px = noise(size_t(w) * size_t(h) * bpp, uint32_t(w * 31 + colourType));
                expectSameAsLibpng(handMade(w, h, colourType, px, filterSets[f]),
                                   "type " + std::to_string(colourType) + " width " + std::to_string(w) +
                                       " filters #" + std::to_string(f));
            }
        }
    }
}

// What an editor says about colour (gamma, primaries, an sRGB intent, an ICC profile) changes nothing: the
// pixels are taken as stored, as if those chunks were not there.
TEST(ImageDecode, ColourChunksLeaveThePixelsAsStored) {
    auto be32 = [](uint32_t v) {
        std::string s(4, '\0');
        putBigEndian(s, 0, v);
        return s;
    };
    std::string chrm;
    for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) chrm += be32(v);
    const std::pair<std::string, std::string> chunks[] = {
        {"gAMA", be32(100000)},  // linear: a colour-managed reader would brighten every pixel
        {"cHRM", chrm},
        {"sRGB", std::string(1, '\0')},
        {"iCCP", std::string("profile\0\0", 9) + "\x78\x9c\x03\x00\x00\x00\x00\x01"},
    };
    for (int colourType : {2, 6}) {
        const size_t bpp = colourType == 6 ? 4 : 3;
        const auto px = noise(size_t(40) * 7 * bpp, 99);
        const std::string plain = handMade(40, 7, colourType, px, {4, 1});
        int w = 0, h = 0;
        const std::vector<uint8_t> want = reference(plain, w, h);
        for (const auto& c : chunks) {
            DecodedImage got;
            std::string error;
            ASSERT_TRUE(decodePng(handMade(40, 7, colourType, px, {4, 1}, {c}), got, error)) << c.first << error;
            EXPECT_EQ(std::memcmp(got.rgba.get(), want.data(), want.size()), 0) << c.first;
        }
    }
}

// A file whose header is sound but whose data is not: refused by the decoder, never a crash.
TEST(ImageDecode, DamagedDataFails) {
    std::string good = encode(64, 64, PNG_FORMAT_RGBA);
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x55;  // inside the data: its checksum no longer holds
    std::string cut = good.substr(0, good.size() / 2);
    std::string noEnd = good.substr(0, good.size() - 12);
    for (const std::string* bytes : {&flipped, &cut}) {
        DecodedImage out;
        std::string error;
        EXPECT_FALSE(decodePng(*bytes, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.rgba, nullptr);
    }
    // Without its end marker the image is complete: libpng reads it, and so do we.
    expectSameAsLibpng(noEnd, "no end marker");
}

class ImageFilesTest : public EngineFixture {
protected:
    void SetUp() override { startEngine(assets_.path()); }
    TextureCache& cache() { return Engine::get().textures(); }
    // The lines the engine logged while `f` ran.
    template <class F>
    std::string logOf(F&& f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    static int count(const std::string& text, const std::string& piece) {
        int n = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    }
    TempAssets assets_;
};

TEST_F(ImageFilesTest, HostileFilesAreRefusedFromTheirHeaderWithOneLine) {
    std::string bmp = "BM" + std::string(16, '\0');
    bmp += std::string("\x30\x75\0\0\x30\x75\0\0\x01\0\x20\0", 12);  // 30000 x 30000, 32 bits
    const struct {
        const char* file;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"huge.png", claiming(30000, 30000), "30000 x 30000"},
        {"wide.png", claiming(kMaxImageSide + 1, 1), "4097 x 1"},
        {"empty-size.png", claiming(0, 7), "0 x 7"},
        {"gif.png", std::string("GIF89a\x30\x75\x30\x75\xf7\0\0", 13) + std::string(22, '\0'), "GIF"},
        {"bmp.png", bmp, "BMP"},
        {"pnm.png", "P6\n30000 30000\n255\n", "PNM"},
        {"xcf.png", std::string("gimp xcf v011\0\0\0\x75\x30\0\0\x75\x30", 22), "XCF"},
        {"jpeg.png", std::string("\xff\xd8\xff\xe0\0\x10JFIF", 10), "JPEG"},
        {"nothing.png", "", "empty"},
        {"no-header.png", std::string("\x89PNG\r\n\x1a\n", 8) + "junk", "header"},
    };
    for (const auto& c : cases) {
        assets_.write(c.file, c.bytes);
        std::shared_ptr<Texture> tex;
        std::string log = logOf([&] { tex = cache().addImage(c.file); });
        EXPECT_EQ(tex, nullptr) << c.file;
        EXPECT_EQ(count(log, "\n"), 1) << c.file << ": " << log;
        EXPECT_NE(log.find(c.file), std::string::npos) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
    }
    EXPECT_EQ(cache().size(), 0u);
}

// The size comes from the header at once; damaged data shows when the pixels are needed: nothing drawn,
// one line, and the texture keeps its size.
TEST_F(ImageFilesTest, DamagedDataGivesATextureThatDrawsNothing) {
    std::string good = encode(40, 30, PNG_FORMAT_RGBA);
    assets_.write("cut.png", good.substr(0, good.size() - 40));
    auto tex = cache().addImage("cut.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->size(), Size(40, 30));
    std::string log = logOf([&] { EXPECT_EQ(tex->pixels(), nullptr); });
    EXPECT_EQ(count(log, "\n"), 1) << log;
    EXPECT_NE(log.find("cut.png"), std::string::npos) << log;
    EXPECT_TRUE(tex->decoded());
    EXPECT_EQ(logOf([&] { EXPECT_EQ(tex->pixels(), nullptr); }), "");  // said once
}

TEST_F(ImageFilesTest, PixelsArriveWhateverTheOrderOfRelease) {
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i) {
        files.push_back("img" + std::to_string(i) + ".png");
        assets_.write(files.back(), encode(100 + i, 60, i % 2 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB));
    }
    // Released while their decode is queued or running: the cache forgets them, nothing leaks or crashes.
    for (const auto& f : files) EXPECT_NE(cache().addImage(f), nullptr);
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 0u);

    std::vector<std::shared_ptr<Texture>> held;
    for (const auto& f : files) held.push_back(cache().addImage(f));
    EXPECT_EQ(cache().addImage(files[0]), held[0]);  // a second ask while decoding is the same texture
    cache().finishDecoding();
    for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_TRUE(held[i]->decoded());
        const DecodedImage* s = held[i]->pixels();
        ASSERT_NE(s, nullptr) << files[i];
        EXPECT_EQ(s->width, held[i]->width());
        EXPECT_EQ(s->height, held[i]->height());
    }

    // A texture still held when the engine stops gets its pixels all the same.
    assets_.write("late.png", encode(300, 200, PNG_FORMAT_RGBA));
    auto late = cache().addImage("late.png");
    stopEngine();
    ASSERT_NE(late->pixels(), nullptr);
    int w = 0, h = 0;
    std::vector<uint8_t> want = reference(encode(300, 200, PNG_FORMAT_RGBA), w, h);
    EXPECT_EQ(std::memcmp(late->pixels()->rgba.get(), want.data(), want.size()), 0);
    startEngine(assets_.path());
}

// Pixels released after an upload come back, the same, from the file's bytes; a damaged file has none to give.
TEST_F(ImageFilesTest, ReleasedPixelsComeBackFromTheFile) {
    const std::string bytes = encode(120, 80, PNG_FORMAT_RGB);
    assets_.write("pic.png", bytes);
    auto tex = cache().addImage("pic.png");
    ASSERT_NE(tex->pixels(), nullptr);
    tex->releasePixels();
    EXPECT_FALSE(tex->holdsPixels());
    EXPECT_TRUE(tex->opaque());  // known without the pixels
    int w = 0, h = 0;
    const std::vector<uint8_t> want = reference(bytes, w, h);
    const DecodedImage* again = tex->pixels();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(tex->holdsPixels());
    EXPECT_EQ(std::memcmp(again->rgba.get(), want.data(), want.size()), 0);

    // Pixels decoded from bytes with no file behind them stay: there would be nothing to decode again.
    auto loose = decodeImage(bytes, "loose", nullptr);
    ASSERT_NE(loose, nullptr);
    loose->releasePixels();
    EXPECT_TRUE(loose->holdsPixels());
}

TEST_F(ImageFilesTest, KeptImagesSurviveEmptyingTheUnusedOnes) {
    assets_.write("kept.png", encode(8, 8, PNG_FORMAT_RGBA));
    assets_.write("other.png", encode(8, 8, PNG_FORMAT_RGBA));
    cache().keepImage("kept.png");
    cache().keepImage("kept.png");  // asking twice keeps one
    auto kept = cache().addImage("kept.png");
    cache().addImage("other.png");
    kept.reset();
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_NE(cache().addImage("kept.png"), nullptr);
    cache().removeAllTextures();
    EXPECT_EQ(cache().size(), 0u);
    cache().removeUnusedTextures();
    EXPECT_EQ(cache().size(), 0u);
}

}  // namespace
