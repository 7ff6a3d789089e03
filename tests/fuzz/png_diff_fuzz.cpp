// The PNG decoder against libpng's plain reader: the input chooses a well-formed picture (colour type, bit
// depth, size, samples, palette, transparency, colour chunks, row filters), libpng writes it flat and
// interlaced, and the decoder must give for both exactly the 8-bit pixels that libpng's plain reading of the
// file stands for (16 bits rounded to 8, gamma left alone). Any difference aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "tests/support/PngFiles.h"

namespace {

using testpng::kLayouts;
using testpng::Layout;

// The input read a byte at a time; past its end, a generator seeded from it, so that a short input still
// makes a whole picture.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {
        for (size_t i = 0; i < size; ++i) seed_ = seed_ * 31 + data[i];
    }
    uint8_t next() {
        if (at_ < size_) return data_[at_++];
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        return uint8_t(seed_ >> 56);
    }
    uint16_t next16() { return uint16_t(next() << 8 | next()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    uint64_t seed_ = 1;
};

std::vector<uint8_t> decoded(const std::string& file, int width, int height) {
    stage::DecodedImage img;
    std::string error;
    if (!stage::decodePng(file, img, error)) return {};
    if (img.width != width || img.height != height) std::abort();
    return std::vector<uint8_t>(img.rgba.get(), img.rgba.get() + size_t(width) * size_t(height) * 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::setLogQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    const Layout l = kLayouts[in.next() % std::size(kLayouts)];
    testpng::Spec s;
    s.colourType = l.colourType;
    s.bitDepth = l.bitDepth;
    const uint8_t shape = in.next();
    // Mostly small, now and then wide enough for several data chunks and every interlace pass in full.
    const int most = shape & 0x80 ? 160 : 24;
    s.width = 1 + in.next() % most;
    s.height = 1 + in.next() % most;
    const uint8_t flags = in.next();
    // libpng writes no gAMA beside an sRGB chunk that disagrees with it.
    s.srgb = flags & 2;
    if ((flags & 1) && !s.srgb) s.gamma = 0.2 + double(in.next()) / 100;
    static const int kFilters[] = {
        0, PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    s.filters = kFilters[(flags >> 2) % std::size(kFilters)];
    s.compression = flags & 0x20 ? in.next() % 10 : -1;
    const bool transparency = flags & 0x40;
    uint32_t levels = 1u << l.bitDepth;
    if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
        const size_t entries = 1 + in.next() % levels;
        for (size_t i = 0; i < entries; ++i) s.palette.push_back({in.next(), in.next(), in.next()});
        if (transparency) s.paletteAlpha.resize(1 + in.next() % entries);
        for (auto& a : s.paletteAlpha) a = in.next();
        levels = uint32_t(entries);  // libpng writes no index past the palette
    }
    s.samples.resize(size_t(s.width) * size_t(s.height) * size_t(s.channels()));
    // Runs of one value now and then, so that colour keys and flat areas are met.
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const uint8_t how = in.next();
        s.samples[i] = how < 64 && i >= size_t(s.channels())
                           ? s.samples[i - size_t(s.channels())]
                           : uint16_t((l.bitDepth == 16 ? in.next16() : in.next()) % levels);
    }
    if (transparency && (l.colourType == PNG_COLOR_TYPE_GRAY || l.colourType == PNG_COLOR_TYPE_RGB)) {
        s.key = true;
        for (int k = 0; k < s.channels(); ++k) s.keyValue[size_t(k)] = s.samples[size_t(k)];
    }

    const std::string flat = testpng::write(s);
    testpng::Spec interlaced = s;
    interlaced.interlaced = true;
    const std::string laced = testpng::write(interlaced);
    if (flat.empty() || laced.empty()) std::abort();  // the picture is well-formed by construction

    int w = 0, h = 0;
    const std::vector<uint8_t> want = testpng::reference(flat, w, h);
    // libpng reads back what it wrote, flat and interlaced alike.
    int lw = 0, lh = 0;
    if (want != testpng::expected(s) || testpng::reference(laced, lw, lh) != want) std::abort();
    // The decoder gives what libpng's reading stands for, and interlacing changes nothing.
    if (decoded(flat, w, h) != want) std::abort();
    if (decoded(laced, w, h) != want) std::abort();
    return 0;
}
