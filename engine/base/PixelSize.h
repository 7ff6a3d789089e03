// Sizes of pixel buffers, checked before anything is allocated: a host or a file may name any size.
#pragma once

#include <cstdint>

namespace stage {

// The largest side of a drawing surface: no phone screen is wider or taller.
constexpr int kMaxSurfaceSide = 8192;

// True for a surface the engine draws: both sides from 1 to kMaxSurfaceSide.
constexpr bool surfaceSizeOk(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

// Bytes of a width x height buffer of `bytesPerPixel`, worked out in 64 bits; 0 when a side is not positive or
// the buffer would be over `limit` bytes (by default what an int byte count, as SDL keeps it, can hold).
constexpr uint64_t pixelBufferBytes(int64_t width, int64_t height, int64_t bytesPerPixel,
                                    uint64_t limit = INT32_MAX) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return 0;
    uint64_t row = 0, total = 0;
    if (__builtin_mul_overflow(uint64_t(width), uint64_t(bytesPerPixel), &row) ||
        __builtin_mul_overflow(row, uint64_t(height), &total))
        return 0;
    return total > limit ? 0 : total;
}

}  // namespace stage
