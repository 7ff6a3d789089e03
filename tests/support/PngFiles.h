// Well-formed PNG files of any colour type, bit depth and interlacing, written by libpng's own writer from
// samples given one by one; the samples of a file as libpng's plain reader finds them (no transform but the
// undoing of interlacing); and the 8-bit RGBA that samples stand for by the format's arithmetic alone (no
// gamma): what a reader must give for them.
#pragma once

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace testpng {

// A colour type and bit depth, and every pairing of the two that the format allows.
struct Layout {
    int colourType;
    int bitDepth;
};
inline constexpr Layout kLayouts[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                      {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

struct Spec {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;  // 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;                // width x height x channels, rows from the top, each < 2^depth
    std::vector<std::array<uint8_t, 3>> palette;  // colour type 3
    std::vector<uint8_t> paletteAlpha;            // colour type 3: its tRNS, may be shorter than the palette
    bool key = false;                             // gray or RGB: a tRNS colour key
    std::array<uint16_t, 3> keyValue{};           // gray in [0]
    // Written only: chunks that must not change the pixels, and how the writer filters and compresses.
    double gamma = 0;      // a gAMA chunk when above 0
    bool srgb = false;     // an sRGB chunk
    int filters = 0;       // PNG_FILTER_* flags; 0: libpng's choice
    int compression = -1;  // zlib level; -1: libpng's choice

    int channels() const {
        static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        return kChannels[colourType];
    }
};

inline void appendBytes(std::string* out, const uint8_t* data, size_t n) {
    out->append(reinterpret_cast<const char*>(data), n);
}

// The file, or "" when libpng refuses to write it.
inline std::string write(const Spec& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "";
    }
    // Rows packed as the file holds them: low depths from the high bits down, 16 bits big-endian.
    const size_t perRow = size_t(s.width) * size_t(s.channels());
    const size_t rowBytes = (perRow * size_t(s.bitDepth) + 7) / 8;
    std::vector<uint8_t> bytes(rowBytes * size_t(s.height), 0);
    for (size_t y = 0; y < size_t(s.height); ++y) {
        uint8_t* row = bytes.data() + y * rowBytes;
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t v = s.samples[y * perRow + i];
            if (s.bitDepth == 16) {
                row[2 * i] = uint8_t(v >> 8);
                row[2 * i + 1] = uint8_t(v);
            } else {
                const size_t bit = i * size_t(s.bitDepth);
                row[bit / 8] |= uint8_t(v << (8 - s.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> rows(size_t(s.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * rowBytes;
    std::vector<png_color> palette;
    for (const auto& c : s.palette) palette.push_back({c[0], c[1], c[2]});
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) { appendBytes(static_cast<std::string*>(png_get_io_ptr(p)), d, n); },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (!s.paletteAlpha.empty())
            png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    } else if (s.key) {
        png_color_16 key{};
        key.gray = s.keyValue[0];
        key.red = s.keyValue[0];
        key.green = s.keyValue[1];
        key.blue = s.keyValue[2];
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
    if (s.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (s.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
    if (s.compression >= 0) png_set_compression_level(png, s.compression);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// One sample to 8 bits: low depths scaled up, 16 bits rounded down to 8 (v x 255 / 65535, rounded).
inline uint8_t to8(uint16_t v, int depth) {
    if (depth == 16) return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
    return uint8_t(uint32_t(v) * 255 / ((1u << depth) - 1));
}

// What a reader must give: width x height RGBA bytes.
inline std::vector<uint8_t> expected(const Spec& s) {
    const size_t n = size_t(s.width) * size_t(s.height), ch = size_t(s.channels());
    std::vector<uint8_t> rgba(n * 4);
    for (size_t p = 0; p < n; ++p) {
        const uint16_t* v = &s.samples[p * ch];
        uint8_t* o = &rgba[p * 4];
        const int d = s.bitDepth;
        switch (s.colourType) {
            case PNG_COLOR_TYPE_PALETTE: {
                // An index past the palette is black, as libpng gives it.
                const bool in = v[0] < s.palette.size();
                for (int k = 0; k < 3; ++k) o[k] = in ? s.palette[v[0]][size_t(k)] : 0;
                o[3] = v[0] < s.paletteAlpha.size() ? s.paletteAlpha[v[0]] : 255;
                break;
            }
            case PNG_COLOR_TYPE_GRAY:
                o[0] = o[1] = o[2] = to8(v[0], d);
                o[3] = s.key && v[0] == s.keyValue[0] ? 0 : 255;
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                o[0] = o[1] = o[2] = to8(v[0], d);
                o[3] = to8(v[1], d);
                break;
            case PNG_COLOR_TYPE_RGB:
                for (int k = 0; k < 3; ++k) o[k] = to8(v[k], d);
                o[3] = s.key && v[0] == s.keyValue[0] && v[1] == s.keyValue[1] && v[2] == s.keyValue[2] ? 0 : 255;
                break;
            default:
                for (int k = 0; k < 4; ++k) o[k] = to8(v[k], d);
        }
    }
    return rgba;
}

namespace detail {

struct Source {
    std::string_view bytes;
    size_t at = 0;
};

// Everything the read fills lives in the caller's frame, so that libpng's longjmp skips no destructor.
inline bool readInto(png_structp png, png_infop info, Spec& s, std::vector<uint8_t>& raw,
                     std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    s.width = int(png_get_image_width(png, info));
    s.height = int(png_get_image_height(png, info));
    s.colourType = png_get_color_type(png, info);
    s.bitDepth = png_get_bit_depth(png, info);
    s.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries))
        for (int i = 0; i < entries; ++i) s.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alpha, &alphas, &key)) {
        if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
            s.paletteAlpha.assign(alpha, alpha + alphas);
        } else if (key) {
            s.key = true;
            s.keyValue = s.colourType == PNG_COLOR_TYPE_GRAY
                             ? std::array<uint16_t, 3>{key->gray, 0, 0}
                             : std::array<uint16_t, 3>{key->red, key->green, key->blue};
        }
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    raw.assign(rowBytes * size_t(s.height), 0);
    rows.resize(size_t(s.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = raw.data() + y * rowBytes;
    png_read_image(png, rows.data());
    // Unpacked as the file holds them: low depths from the high bits down, 16 bits big-endian.
    const size_t perRow = size_t(s.width) * size_t(s.channels());
    s.samples.resize(perRow * size_t(s.height));
    for (size_t y = 0; y < size_t(s.height); ++y) {
        const uint8_t* row = rows[y];
        for (size_t i = 0; i < perRow; ++i) {
            uint16_t v = 0;
            if (s.bitDepth == 16) {
                v = uint16_t(row[2 * i] << 8 | row[2 * i + 1]);
            } else {
                const size_t bit = i * size_t(s.bitDepth);
                v = uint16_t((row[bit / 8] >> (8 - s.bitDepth - bit % 8)) & ((1 << s.bitDepth) - 1));
            }
            s.samples[y * perRow + i] = v;
        }
    }
    return true;
}

}  // namespace detail

// The file's samples, palette and transparency as libpng's plain reader gives them; false for a file it refuses.
inline bool read(std::string_view bytes, Spec& s) {
    s = {};
    detail::Source source{bytes};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep d, size_t n) {
        auto* src = static_cast<detail::Source*>(png_get_io_ptr(p));
        if (n > src->bytes.size() - src->at) png_error(p, "truncated");
        std::memcpy(d, src->bytes.data() + src->at, n);
        src->at += n;
    });
    std::vector<uint8_t> raw;
    std::vector<png_bytep> rows;
    const bool ok = detail::readInto(png, info, s, raw, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

// libpng's plain reading of a file turned into 8-bit RGBA by the format's arithmetic: empty when libpng refuses it.
inline std::vector<uint8_t> reference(std::string_view bytes, int& width, int& height) {
    Spec s;
    if (!read(bytes, s)) return {};
    width = s.width;
    height = s.height;
    return expected(s);
}

}  // namespace testpng
