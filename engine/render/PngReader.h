// The PNG reader for every kind of file the fast path in Image.cpp leaves alone: libpng's own row reader with
// the transforms that give 8-bit RGBA (palettes and low depths expanded, colour keys to alpha, 16 bits scaled
// to 8, interlacing undone by libpng). Gamma and colour chunks are left alone: the pixels come out as stored.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/Image.h"

namespace stage {

// `size` is what readPngSize found in the header. False with a reason and `out` empty on failure.
bool decodePngWithLibpng(std::string_view bytes, ImageSize size, DecodedImage& out, std::string& error);

}  // namespace stage
