// Pixels in and out: PNG files decoded for textures (bounded by a size cap), and pixels read back from a
// render target written as PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Color.h"

struct libdeflate_decompressor;

namespace stage {

// Rows from the top, RGBA bytes in memory order.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    bool valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
    // Out of range gives transparent black.
    Color at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

// The largest side an image file may declare. Checked against the header before anything is allocated, so
// a tiny file cannot ask for gigabytes.
constexpr int kMaxImageSide = 4096;

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The size a PNG file declares, from its header alone. False with a reason for anything that is not a PNG
// (GIF, BMP, JPEG, ... under a .png name included) and for a size of 0 or over kMaxImageSide.
bool readPngSize(std::string_view bytes, ImageSize& size, std::string& error);

// Decoded RGBA pixels, rows from the top, tightly packed, in a buffer made for them and written once.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> rgba;
    bool opaque = false;  // every alpha is 255: such an image can be drawn without blending
};

// Decodes a PNG (any colour type and depth) to 8-bit RGBA. False with a reason on failure, with `out` empty.
// Checks the header as readPngSize does first. Safe to call from any thread.
bool decodePng(std::string_view bytes, DecodedImage& out, std::string& error);

// The memory a decode writes into, made beforehand on the thread that owns it, so that a decode on a worker
// allocates nothing itself: what a worker thread allocates lands in a malloc arena of its own, which keeps
// the memory long after the pixels have gone.
struct DecodeBuffers {
    std::unique_ptr<uint8_t[]> pixels;  // becomes the decoded image's RGBA
    size_t pixelBytes = 0;
    std::unique_ptr<uint8_t[]> joined;  // the image data joined, when the file splits it over several chunks
    size_t joinedBytes = 0;
};
// Bytes of DecodeBuffers::pixels for an image of this size: its RGBA and one byte a row.
size_t decodeBufferSize(ImageSize size);
// Makes the buffers for decoding `bytes`, whose header gave `size`. False when memory is short.
bool prepareDecode(std::string_view bytes, ImageSize size, DecodeBuffers& buffers);
// decodePng into buffers from prepareDecode, inflating with the caller's own libdeflate decompressor (the
// other form takes one per thread). Only the rare layouts that libpng reads (16-bit, low depths, interlaced)
// allocate, as libpng does.
bool decodePng(std::string_view bytes, DecodeBuffers& buffers, libdeflate_decompressor* inflater, DecodedImage& out,
               std::string& error);
// The calling thread's decompressor, made on first use and freed when the thread ends.
libdeflate_decompressor* threadInflater();

// The PNG file of an image (8-bit RGBA, rows from the top). Empty when the image is invalid. A large image
// is compressed on up to `threads` threads (0: as many as the machine has, at most 8); the file is the same
// kind of file either way.
std::vector<unsigned char> encodePNG(const Image& image, unsigned threads = 0);
// The same from RGBA rows where they lie, `pitch` bytes apart (a render target's own memory): no copy made.
std::vector<unsigned char> encodePNG(const uint8_t* rgba, int width, int height, size_t pitch, unsigned threads = 0);

// Encoded, written to a temporary file beside `path` and renamed over it, so a reader never sees half a
// picture and a failed write leaves the old file. False (and one log line naming the file) on failure.
bool writePNG(const Image& image, const std::string& path);
bool writePNG(const uint8_t* rgba, int width, int height, size_t pitch, const std::string& path);

}  // namespace stage
