// Every colour type, bit depth and interlacing a PNG may have, written by libpng from known samples: the
// decoder gives the 8-bit pixels those samples stand for (16 bits rounded to 8, gamma left alone), the same
// whether the file is interlaced or not.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "tests/support/PngFiles.h"

namespace {

using testpng::kLayouts;
using testpng::Layout;

// Samples from a fixed seed; palettes short of the depth's range for the larger depths.
testpng::Spec spec(Layout l, int w, int h, bool interlaced, uint32_t seed, bool transparency) {
    testpng::Spec s;
    s.width = w;
    s.height = h;
    s.colourType = l.colourType;
    s.bitDepth = l.bitDepth;
    s.interlaced = interlaced;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    uint32_t levels = 1u << l.bitDepth;
    if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
        const size_t entries = levels > 4 ? levels - 2 : levels;
        for (size_t i = 0; i < entries; ++i) s.palette.push_back({uint8_t(next()), uint8_t(next()), uint8_t(next())});
        if (transparency)
            for (size_t i = 0; i < entries / 2; ++i) s.paletteAlpha.push_back(uint8_t(next()));
        levels = uint32_t(entries);  // libpng writes no index past the palette
    }
    s.samples.resize(size_t(w) * size_t(h) * size_t(s.channels()));
    for (auto& v : s.samples) v = uint16_t(next() % levels);
    if (transparency && (l.colourType == PNG_COLOR_TYPE_GRAY || l.colourType == PNG_COLOR_TYPE_RGB)) {
        // The key is the first pixel's colour, so that it is met.
        s.key = true;
        for (int k = 0; k < s.channels(); ++k) s.keyValue[size_t(k)] = s.samples[size_t(k)];
    }
    return s;
}

std::vector<uint8_t> decoded(const std::string& file) {
    stage::DecodedImage img;
    std::string error;
    if (!stage::decodePng(file, img, error)) {
        ADD_FAILURE() << "not decoded: " << error;
        return {};
    }
    return std::vector<uint8_t>(img.rgba.get(), img.rgba.get() + size_t(img.width) * size_t(img.height) * 4);
}

// Where two pictures first differ, for the failure message.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "pixel (" + std::to_string(i / 4 % size_t(width)) + ", " + std::to_string(i / 4 / size_t(width)) +
                   ") channel " + std::to_string(i % 4) + ": " + std::to_string(a[i]) + " and " +
                   std::to_string(b[i]);
    return "";
}

TEST(PngDepths, EveryLayoutGivesItsSamplesFlatOrInterlaced) {
    // 1 x 1 and 3 x 2 leave some of the seven passes empty; 37 x 29 fills every pass unevenly.
    const int sizes[][2] = {{1, 1}, {3, 2}, {37, 29}};
    for (const Layout& l : kLayouts) {
        for (const auto& size : sizes) {
            for (bool transparency : {false, true}) {
                const std::string what = "colour type " + std::to_string(l.colourType) + ", " +
                                         std::to_string(l.bitDepth) + " bits, " + std::to_string(size[0]) + " x " +
                                         std::to_string(size[1]) + (transparency ? ", tRNS" : "");
                const testpng::Spec flat = spec(l, size[0], size[1], false, 99, transparency);
                testpng::Spec laced = flat;
                laced.interlaced = true;
                const std::vector<uint8_t> want = testpng::expected(flat);
                EXPECT_EQ(firstDifference(decoded(testpng::write(flat)), want, size[0]), "") << what;
                EXPECT_EQ(firstDifference(decoded(testpng::write(laced)), want, size[0]), "")
                    << what << ", interlaced";
            }
        }
    }
}

TEST(PngDepths, ASixteenBitCopyOfAnEightBitPictureGivesItsPixels) {
    for (int colour : {0, 2, 4, 6}) {
        for (bool interlaced : {false, true}) {
            testpng::Spec eight = spec({colour, 8}, 40, 24, interlaced, 7, false);
            testpng::Spec sixteen = eight;
            sixteen.bitDepth = 16;
            for (auto& v : sixteen.samples) v = uint16_t(v * 257);  // the same levels, exactly
            EXPECT_EQ(firstDifference(decoded(testpng::write(sixteen)), decoded(testpng::write(eight)), 40), "")
                << "colour type " << colour << (interlaced ? ", interlaced" : "");
        }
    }
}

}  // namespace
