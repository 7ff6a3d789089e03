#include "engine/render/Image.h"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/PngReader.h"
#include "engine/services/AtomicFile.h"

namespace stage {

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Names the usual suspects in the refusal, so that a log line says what the file really is.
const char* otherFormat(std::string_view b) {
    auto starts = [&](std::string_view magic) { return b.substr(0, magic.size()) == magic; };
    if (starts("GIF8")) return "a GIF image";
    if (starts("\xff\xd8\xff")) return "a JPEG image";
    if (starts("BM")) return "a BMP image";
    if (starts("gimp xcf")) return "an XCF image";
    if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return "a PNM image";
    return "not an image we read";
}

// The predictor closest to a + b - c, in the order the format fixes (a, then b, then c).
inline uint8_t paeth(int a, int b, int c) {
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

using Bytes16 = uint8_t __attribute__((vector_size(16)));

#if defined(__SSE2__)
// Rows of four-byte pixels, one pixel a step: each pixel depends on the one to its left, so the four channels
// of a pixel are worked on together in 16-bit lanes and the left pixel stays in a register. The first pixel has
// zeros to its left and above-left. `src` may run one byte ahead of `dst` in the same buffer: a pixel is loaded
// before the store that overlaps it.
inline __m128i load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
inline void store4(uint8_t* p, __m128i v) {
    const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(p, &out, 4);
}
inline __m128i absolute16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

void subRow4(uint8_t* dst, const uint8_t* src, size_t stride) {
    const __m128i low = _mm_set1_epi16(0xff);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < stride; i += 4) {
        a = _mm_and_si128(_mm_add_epi16(load4(src + i), a), low);
        store4(dst + i, a);
    }
}

void averageRow4(uint8_t* dst, const uint8_t* src, const uint8_t* up, size_t stride) {
    const __m128i low = _mm_set1_epi16(0xff);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < stride; i += 4) {
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, load4(up + i)), 1);
        a = _mm_and_si128(_mm_add_epi16(load4(src + i), mean), low);
        store4(dst + i, a);
    }
}

void paethRow4(uint8_t* dst, const uint8_t* src, const uint8_t* up, size_t stride) {
    const __m128i low = _mm_set1_epi16(0xff);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < stride; i += 4) {
        const __m128i b = load4(up + i);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = absolute16(bc), pb = absolute16(ac), pc = absolute16(_mm_add_epi16(bc, ac));
        // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i notB = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
        const __m128i pred = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        a = _mm_and_si128(_mm_add_epi16(load4(src + i), pred), low);
        store4(dst + i, a);
        c = b;
    }
}
#else
using Short4 = int16_t __attribute__((vector_size(8)));

inline Short4 absolute(Short4 v) { return v < 0 ? -v : v; }

// paeth() on the four channels of one pixel: dst[-4..-1] is the pixel to the left, up[-4..-1] the one above it.
inline void paeth4(uint8_t* dst, const uint8_t* src, const uint8_t* up) {
    Short4 a = {dst[-4], dst[-3], dst[-2], dst[-1]}, b = {up[0], up[1], up[2], up[3]};
    Short4 c = {up[-4], up[-3], up[-2], up[-1]};
    Short4 pa = absolute(b - c), pb = absolute(a - c), pc = absolute(a + b - c - c);
    Short4 pred = ((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c);
    for (int k = 0; k < 4; ++k) dst[k] = uint8_t(src[k] + pred[k]);
}
#endif

// Undoes the row filters in place: row y's filter byte and `stride` filtered bytes sit at y * (stride + 1)
// and end up as plain bytes at y * stride. Each byte is read before the row slides over it. The first row
// looks up at a row of zeros; the first pixel of a row has zeros to its left.
bool unfilter(uint8_t* buf, size_t stride, size_t rows, size_t bpp) {
    // Static rather than made per call: a decode on a worker allocates nothing (see DecodeBuffers).
    static const uint8_t zeros[size_t{kMaxImageSide} * 4] = {};
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* src = buf + y * (stride + 1);
        const uint8_t filter = *src++;
        uint8_t* dst = buf + y * stride;
        const uint8_t* up = y ? dst - stride : zeros;
        size_t i = 0;
        switch (filter) {
            case 0: std::memmove(dst, src, stride); break;
            case 1:
#if defined(__SSE2__)
                if (bpp == 4) {
                    subRow4(dst, src, stride);
                    break;
                }
#endif
                for (; i < bpp; ++i) dst[i] = src[i];
                for (; i < stride; ++i) dst[i] = uint8_t(src[i] + dst[i - bpp]);
                break;
            case 2:
                // Sixteen bytes at a time: each block is loaded whole before its store, which lands before
                // it, so sliding over the row stays safe.
                for (; i + 16 <= stride; i += 16) {
                    Bytes16 a, b;
                    std::memcpy(&a, src + i, 16);
                    std::memcpy(&b, up + i, 16);
                    a += b;
                    std::memcpy(dst + i, &a, 16);
                }
                for (; i < stride; ++i) dst[i] = uint8_t(src[i] + up[i]);
                break;
            case 3:
#if defined(__SSE2__)
                if (bpp == 4) {
                    averageRow4(dst, src, up, stride);
                    break;
                }
#endif
                for (; i < bpp; ++i) dst[i] = uint8_t(src[i] + (up[i] >> 1));
                for (; i < stride; ++i) dst[i] = uint8_t(src[i] + ((dst[i - bpp] + up[i]) >> 1));
                break;
            case 4:
#if defined(__SSE2__)
                if (bpp == 4) {
                    paethRow4(dst, src, up, stride);
                    break;
                }
#endif
                for (; i < bpp; ++i) dst[i] = uint8_t(src[i] + up[i]);
#if !defined(__SSE2__)
                if (bpp == 4) {
                    // A pixel's four channels at once: the left neighbour is the only chain.
                    for (; i < stride; i += 4) paeth4(dst + i, src + i, up + i);
                    break;
                }
#endif
                for (; i < stride; ++i) dst[i] = uint8_t(src[i] + paeth(dst[i - bpp], up[i], up[i - bpp]));
                break;
            default: return false;
        }
    }
    return true;
}

// The common case read with a fast inflater: 8 bits a sample, not interlaced, no colour-key transparency.
// Colour chunks (gAMA, cHRM, sRGB, iCCP) are skipped like any ancillary chunk: the engine takes pixels as
// they are stored, whatever the exporting tool said about their colour space. Anything else, and anything
// odd (a bad checksum, too little or too much data), is left to libpng, which then gives the answer.
bool decodeCommonPng(std::string_view bytes, ImageSize size, DecodeBuffers& buffers,
                     libdeflate_decompressor* inflater, DecodedImage& out) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    int colourType = -1;
    uint8_t palette[256][4];
    size_t paletteSize = 0;
    bool paletteAlpha = false;
    std::string_view idat;
    size_t joined = 0;  // bytes of data in buffers.joined, when it is split over several chunks
    int idatChunks = 0;
    bool ended = false;
    for (size_t at = 8; at + 12 <= n && !ended;) {
        uint32_t length = bigEndian32(b + at);
        if (length > n - at - 12) return false;
        const unsigned char* type = b + at + 4;
        const unsigned char* data = b + at + 8;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian32(data + length)) return false;
        auto is = [&](const char* t) { return std::memcmp(type, t, 4) == 0; };
        if (is("IHDR")) {
            if (at != 8 || length != 13) return false;
            if (data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
            colourType = data[9];
            if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6)
                return false;
        } else if (is("PLTE")) {
            if (length % 3 || length / 3 > 256 || idatChunks) return false;
            paletteSize = length / 3;
            for (size_t i = 0; i < paletteSize; ++i)
                palette[i][0] = data[3 * i], palette[i][1] = data[3 * i + 1], palette[i][2] = data[3 * i + 2];
        } else if (is("tRNS")) {
            if (colourType != 3 || length > paletteSize || idatChunks) return false;
            for (size_t i = 0; i < length; ++i) palette[i][3] = data[i];
            for (size_t i = length; i < paletteSize; ++i) palette[i][3] = 255;
            paletteAlpha = true;
        } else if (is("IDAT")) {
            if (idatChunks == 1) {
                if (idat.size() > buffers.joinedBytes) return false;
                std::memcpy(buffers.joined.get(), idat.data(), idat.size());
                joined = idat.size();
            }
            if (idatChunks) {
                if (length > buffers.joinedBytes - joined) return false;
                std::memcpy(buffers.joined.get() + joined, data, length);
                joined += length;
            } else {
                idat = std::string_view(reinterpret_cast<const char*>(data), length);
            }
            ++idatChunks;
        } else if (is("IEND")) {
            ended = true;
        } else if (is("sBIT")) {
            return false;  // significant bits: libpng's reading of it is the reference
        } else if (!(type[0] & 0x20)) {
            return false;  // a critical chunk we do not know
        }
        at += size_t(length) + 12;
    }
    if (!ended || !idatChunks || colourType < 0 || (colourType == 3 && !paletteSize)) return false;
    if (idatChunks > 1) idat = std::string_view(reinterpret_cast<const char*>(buffers.joined.get()), joined);
    if (colourType == 3 && !paletteAlpha)
        for (size_t i = 0; i < paletteSize; ++i) palette[i][3] = 255;
    // Indexes past the palette come out black, as libpng gives them.
    for (size_t i = paletteSize; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = 0, palette[i][3] = 255;

    static const size_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bpp = kChannels[colourType];
    const size_t w = size_t(size.width), h = size_t(size.height), stride = w * bpp;
    const size_t inflated = h * (stride + 1);
    // One buffer: the filtered rows land at its end, are unfiltered there and expanded forwards to RGBA from its
    // start. Pixel i's RGBA ends at 4 (i + 1), never past the first byte of pixel i + 1's samples at
    // (4 - bpp) w h + (i + 1) bpp, so nothing is overwritten before it is read. RGBA itself stays where it is.
    if (!buffers.pixels || buffers.pixelBytes < decodeBufferSize(size)) return false;
    uint8_t* const px0 = buffers.pixels.get();
    uint8_t* const raw = px0 + (4 - bpp) * w * h;
    if (!inflater) return false;
    size_t got = 0;
    if (libdeflate_zlib_decompress(inflater, idat.data(), idat.size(), raw, inflated, &got) != LIBDEFLATE_SUCCESS ||
        got != inflated)
        return false;
    if (!unfilter(raw, stride, h, bpp)) return false;
    if (colourType != 6) {
        const uint8_t* in = raw;
        uint8_t* px = px0;
        uint8_t* const end = px + w * h * 4;
        if (colourType == 3)
            for (; px != end; px += 4) std::memcpy(px, palette[*in++], 4);
        else if (colourType == 2)
            for (; px != end; px += 4, in += 3) {
                // Read before written: the last pixels' RGBA overlaps their own samples.
                const uint8_t r = in[0], g = in[1], b = in[2];
                px[0] = r, px[1] = g, px[2] = b, px[3] = 255;
            }
        else if (colourType == 0)
            for (; px != end; px += 4, in += 1) {
                const uint8_t g = in[0];
                px[0] = px[1] = px[2] = g, px[3] = 255;
            }
        else
            for (; px != end; px += 4, in += 2) {
                const uint8_t g = in[0], a = in[1];
                px[0] = px[1] = px[2] = g, px[3] = a;
            }
    }
    out.rgba = std::move(buffers.pixels);
    buffers.pixelBytes = 0;
    out.width = size.width;
    out.height = size.height;
    return true;
}

}  // namespace

bool readPngSize(std::string_view bytes, ImageSize& size, std::string& error) {
    size = {};
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < sizeof kPngSignature || std::memcmp(b, kPngSignature, sizeof kPngSignature) != 0) {
        error = std::string(otherFormat(bytes)) + ", only PNG is read";
        return false;
    }
    // The header chunk comes first: length 13, "IHDR", then width and height.
    if (bytes.size() < 24 || bigEndian32(b + 8) != 13 || std::memcmp(b + 12, "IHDR", 4) != 0) {
        error = "PNG without a header";
        return false;
    }
    uint32_t w = bigEndian32(b + 16), h = bigEndian32(b + 20);
    if (w == 0 || h == 0 || w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide)) {
        error = "PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide) + " or empty";
        return false;
    }
    size = {int(w), int(h)};
    return true;
}

namespace {

bool everyAlphaFull(const uint8_t* rgba, size_t pixels) {
    // Blocks of alphas ANDed together, so the loop has no branch a pixel and most transparent images stop
    // within their first row.
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= pixels; i += kBlock) {
        uint8_t all = 0xff;
        for (size_t k = 0; k < kBlock; ++k) all &= rgba[(i + k) * 4 + 3];
        if (all != 0xff) return false;
    }
    for (; i < pixels; ++i)
        if (rgba[i * 4 + 3] != 0xff) return false;
    return true;
}

bool decodeAnyPng(std::string_view bytes, ImageSize size, DecodeBuffers& buffers, libdeflate_decompressor* inflater,
                  DecodedImage& out, std::string& error) {
    if (decodeCommonPng(bytes, size, buffers, inflater, out)) return true;
    return decodePngWithLibpng(bytes, size, out, error);
}

}  // namespace

size_t decodeBufferSize(ImageSize size) {
    const size_t w = size_t(std::max(size.width, 0)), h = size_t(std::max(size.height, 0));
    return w * h * 4 + h;  // RGBA and a filter byte a row
}

bool prepareDecode(std::string_view bytes, ImageSize size, DecodeBuffers& buffers) {
    buffers = {};
    // The data's length over all its chunks, from the chunks' lengths alone (the decoder checks the rest).
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t data = 0;
    int chunks = 0;
    for (size_t at = 8; at + 12 <= n;) {
        const uint32_t length = bigEndian32(b + at);
        if (length > n - at - 12) break;
        if (std::memcmp(b + at + 4, "IDAT", 4) == 0) data += length, ++chunks;
        if (std::memcmp(b + at + 4, "IEND", 4) == 0) break;
        at += size_t(length) + 12;
    }
    buffers.pixelBytes = decodeBufferSize(size);
    buffers.pixels.reset(new (std::nothrow) uint8_t[buffers.pixelBytes]);
    if (chunks > 1) {
        buffers.joinedBytes = data;
        buffers.joined.reset(new (std::nothrow) uint8_t[data]);
    }
    if (buffers.pixels && (chunks <= 1 || buffers.joined)) return true;
    buffers = {};
    return false;
}

bool decodePng(std::string_view bytes, DecodeBuffers& buffers, libdeflate_decompressor* inflater, DecodedImage& out,
               std::string& error) {
    out = {};
    ImageSize size;
    if (!readPngSize(bytes, size, error) || !decodeAnyPng(bytes, size, buffers, inflater, out, error)) return false;
    out.opaque = everyAlphaFull(out.rgba.get(), size_t(out.width) * size_t(out.height));
    return true;
}

libdeflate_decompressor* threadInflater() {
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    return inflater.get();
}

bool decodePng(std::string_view bytes, DecodedImage& out, std::string& error) {
    out = {};
    ImageSize size;
    if (!readPngSize(bytes, size, error)) return false;
    DecodeBuffers buffers;
    if (!prepareDecode(bytes, size, buffers)) {
        error = "out of memory";
        return false;
    }
    return decodePng(bytes, buffers, threadInflater(), out, error);
}

namespace {

void appendBE32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void appendChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, size_t size) {
    appendBE32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4));
    appendBE32(out, static_cast<uint32_t>(crc));
}

// The memory of one deflate stream, made by the thread that starts the compression and handed out by zlib's
// allocator hooks, so that the helper threads allocate nothing: what they allocated would stay in malloc
// arenas of their own, long after the picture is written. zlib asks for its state, window, hash chains and
// pending buffer once, at deflateInit2.
struct DeflateMemory {
    static constexpr size_t kBytes = size_t{300} * 1024;  // 268 KiB at memLevel 8, a 32 KiB window
    std::unique_ptr<unsigned char[]> block{new (std::nothrow) unsigned char[kBytes]};
    size_t used = 0;

    static voidpf allocate(voidpf self, uInt items, uInt size) {
        auto& m = *static_cast<DeflateMemory*>(self);
        const size_t want = (size_t(items) * size + 15) & ~size_t{15};
        if (!m.block || want > kBytes - m.used) return Z_NULL;
        void* p = m.block.get() + m.used;
        m.used += want;
        return p;
    }
    static void release(voidpf, voidpf) {}  // the block goes as a whole
};

// The filtered rows deflate reads, taken from the image where they are rather than copied whole: each row is
// its filter byte (0: none) then its pixels.
struct FilteredRows {
    const unsigned char* pixels;
    size_t rowBytes, pitch, rows;  // pitch: from one row of `pixels` to the next

    size_t size() const { return rows * (rowBytes + 1); }
    // Calls f(bytes, length) on the pieces of [begin, end) in order.
    template <class F>
    void each(size_t begin, size_t end, F&& f) const {
        static const unsigned char kNoFilter = 0;
        for (size_t at = begin; at < end;) {
            const size_t row = at / (rowBytes + 1), col = at % (rowBytes + 1);
            if (col == 0) {
                f(&kNoFilter, size_t{1});
                ++at;
                continue;
            }
            const size_t n = std::min(end - at, rowBytes + 1 - col);
            f(pixels + row * pitch + col - 1, n);
            at += n;
        }
    }
};

// One piece of a zlib stream: raw deflate of rows[begin, end), primed with the 32 KiB before it so that the
// cut costs almost nothing in size, ended on a byte boundary (or the stream's end for the last piece). `out`
// comes sized for the worst case and is cut to what was written; `check` gets the piece's Adler-32. Fed row
// by row, deflate writes the same stream as from one buffer: it waits for a full lookahead before it decides.
bool deflatePiece(const FilteredRows& rows, size_t begin, size_t end, bool last, DeflateMemory& memory,
                  std::vector<unsigned char>& out, uLong& check) {
    z_stream z{};
    z.zalloc = DeflateMemory::allocate;
    z.zfree = DeflateMemory::release;
    z.opaque = &memory;
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    constexpr size_t kWindow = 32768;
    const size_t dictFrom = begin > kWindow ? begin - kWindow : 0;
    bool ok = true;
    if (begin > dictFrom) {
        unsigned char dictionary[kWindow];  // on the stack: a helper thread allocates nothing
        size_t n = 0;
        rows.each(dictFrom, begin, [&](const unsigned char* p, size_t len) {
            std::memcpy(dictionary + n, p, len);
            n += len;
        });
        ok = deflateSetDictionary(&z, dictionary, static_cast<uInt>(n)) == Z_OK;
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    check = adler32(0, nullptr, 0);
    rows.each(begin, end, [&](const unsigned char* p, size_t len) {
        check = adler32(check, p, static_cast<uInt>(len));
        z.next_in = const_cast<unsigned char*>(p);  // zlib's API is not const
        z.avail_in = static_cast<uInt>(len);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    });
    const int status = ok ? deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && (last ? status == Z_STREAM_END : status == Z_OK);
    out.resize(z.total_out);  // smaller: no allocation
    deflateEnd(&z);
    return ok;
}

// The zlib stream of the filtered rows. A picture of the screen is cut into pieces compressed on several
// threads at once: compression is nearly all of a photo's cost, and the frame that waits for it (headless)
// or the player who waits for the buttons to come back (a window) should not wait long. Every buffer is made
// here, before the helpers start.
std::vector<unsigned char> compress(const FilteredRows& raw, unsigned threads) {
    constexpr size_t kMinPiece = size_t{256} * 1024;
    const size_t cores = threads ? threads : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    const size_t pieces = std::clamp<size_t>(raw.size() / kMinPiece, 1, cores);
    std::vector<std::vector<unsigned char>> parts(pieces);
    std::vector<DeflateMemory> memory(pieces);
    for (size_t i = 0; i < pieces; ++i) {
        const size_t len = raw.size() * (i + 1) / pieces - raw.size() * i / pieces;
        // zlib's bound for its default parameters, with room for the flush marker of a piece.
        parts[i].resize(deflateBound(nullptr, static_cast<uLong>(len)) + 16);
    }
    std::vector<uLong> checks(pieces);
    std::vector<char> ok(pieces, 0);
    auto work = [&](size_t i) {
        const size_t begin = raw.size() * i / pieces, end = raw.size() * (i + 1) / pieces;
        ok[i] = deflatePiece(raw, begin, end, i + 1 == pieces, memory[i], parts[i], checks[i]);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(pieces);
    for (size_t i = 1; i < pieces; ++i) {
        try {
            helpers.emplace_back(work, i);
        } catch (const std::system_error&) {
            work(i);  // no thread to be had: this one does it
        }
    }
    work(0);
    for (std::thread& t : helpers) t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return {};

    std::vector<unsigned char> out = {0x78, 0x9C};  // zlib header: deflate, 32 KiB window, default level
    uLong check = checks[0];
    for (size_t i = 0; i < pieces; ++i) {
        out.insert(out.end(), parts[i].begin(), parts[i].end());
        if (i > 0) {
            const size_t len = raw.size() * (i + 1) / pieces - raw.size() * i / pieces;
            check = adler32_combine(check, checks[i], static_cast<z_off_t>(len));
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(check >> shift));
    return out;
}

}  // namespace

static_assert(sizeof(Color) == 4, "an image row is its RGBA bytes");

std::vector<unsigned char> encodePNG(const Image& image, unsigned threads) {
    if (!image.valid()) return {};
    return encodePNG(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width, image.height,
                     size_t(image.width) * 4, threads);
}

std::vector<unsigned char> encodePNG(const uint8_t* rgba, int width, int height, size_t pitch, unsigned threads) {
    if (!rgba || width <= 0 || height <= 0 || pitch < size_t(width) * 4) return {};
    const size_t rowBytes = size_t(width) * 4;
    // Filter type 0 on every row: the scenes' flat colours repeat whole pixels, which deflate finds by itself;
    // measured smaller and no slower than per-row prediction on the game's frames.
    const FilteredRows rows{rgba, rowBytes, pitch, size_t(height)};
    const std::vector<unsigned char> idat = compress(rows, threads);
    if (idat.empty()) return {};

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    appendBE32(header, static_cast<uint32_t>(width));
    appendBE32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", header.data(), header.size());
    appendChunk(out, "IDAT", idat.data(), idat.size());
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

bool writePNG(const Image& image, const std::string& path) {
    if (!image.valid()) return writePNG(nullptr, 0, 0, 0, path);
    return writePNG(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width, image.height,
                    size_t(image.width) * 4, path);
}

bool writePNG(const uint8_t* rgba, int width, int height, size_t pitch, const std::string& path) {
    std::string error = "nothing to write";
    const std::vector<unsigned char> png = encodePNG(rgba, width, height, pitch);
    if (!path.empty() && !png.empty() &&
        replaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
                              false, error))
        return true;
    STAGE_LOGW("RENDER", "cannot write '%s': %s", path.c_str(), error.c_str());
    return false;
}

}  // namespace stage
