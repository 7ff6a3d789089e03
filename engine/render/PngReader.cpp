#include "engine/render/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace stage {

namespace {

// Everything the read touches lives here, outside the frame that calls setjmp: after a longjmp from libpng
// its values are the ones last stored, and nothing with a destructor is skipped.
struct Read {
    std::string_view bytes;
    size_t at = 0;
    char message[160] = "";
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<uint8_t[]> rgba;
    std::vector<png_bytep> rows;
};

void readBytes(png_structp png, png_bytep data, size_t length) {
    auto* r = static_cast<Read*>(png_get_io_ptr(png));
    if (length > r->bytes.size() - r->at) png_error(png, "truncated PNG");
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* r = static_cast<Read*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message && *message ? message : "damaged PNG");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // what libpng mends or skips does not change the pixels' answer

// The read itself, in a frame of its own: setjmp returns here when libpng fails.
bool run(Read& r, ImageSize size) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, readBytes);
    png_set_user_limits(r.png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
    png_read_info(r.png, r.info);
    if (png_get_image_width(r.png, r.info) != png_uint_32(size.width) ||
        png_get_image_height(r.png, r.info) != png_uint_32(size.height))
        png_error(r.png, "inconsistent PNG header");
    const int colour = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    const bool key = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (key) png_set_tRNS_to_alpha(r.png);
    if (depth == 16) png_set_scale_16(r.png);  // rounded, so that a 16-bit copy of 8-bit pixels gives them back
    if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.png);
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !key) png_set_add_alpha(r.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const size_t w = size_t(size.width), h = size_t(size.height);
    if (png_get_rowbytes(r.png, r.info) != w * 4) png_error(r.png, "unexpected PNG layout");
    // Allocated, not value-initialised: the reader writes every byte.
    r.rgba.reset(new (std::nothrow) uint8_t[w * h * 4]);
    if (!r.rgba) png_error(r.png, "out of memory");
    r.rows.resize(h);
    for (size_t y = 0; y < h; ++y) r.rows[y] = r.rgba.get() + y * w * 4;
    png_read_image(r.png, r.rows.data());
    return true;
}

}  // namespace

bool decodePngWithLibpng(std::string_view bytes, ImageSize size, DecodedImage& out, std::string& error) {
    out = {};
    Read r;
    r.bytes = bytes;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onError, onWarning);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        png_destroy_read_struct(r.png ? &r.png : nullptr, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    const bool ok = run(r, size);
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    if (!ok) {
        error = r.message[0] ? r.message : "damaged PNG";
        return false;
    }
    out.rgba = std::move(r.rgba);
    out.width = size.width;
    out.height = size.height;
    return true;
}

}  // namespace stage
