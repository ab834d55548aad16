#include "imageutil/BoxBlur.h"

#include <cstddef>

namespace lumetra {

void boxBlur(uint8_t* image, int32_t k, int32_t rows, int32_t cols, SScratchArena* arena) {
    const int32_t h = k >> 1;
    // The border steps need h + 1 rows and columns; a window below 1 means nothing.
    if (k < 1 || rows < h + 1 || cols < h + 1) return;

    // (rows * 8 + 8) * (cols + 1) in 32 bits; the caller keeps it from wrapping.
    const uint32_t tableBytes = (static_cast<uint32_t>(rows) * 8u + 8u) * (static_cast<uint32_t>(cols) + 1u);
    int64_t* table = static_cast<int64_t*>(allocScratch(arena, tableBytes));
    if (table == nullptr) return;

    const size_t stride = static_cast<size_t>(cols) + 1;
    auto pixel = [image, cols](int32_t r, int32_t c) -> uint8_t& {
        return image[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
    };
    auto at = [table, stride](int32_t r, int32_t c) -> int64_t& {
        return table[static_cast<size_t>(r) * stride + static_cast<size_t>(c)];
    };

    // Integral image; row 0 is already zero from the arena.
    for (int32_t r = 0; r < rows; ++r) {
        at(r + 1, 0) = 0;
        uint32_t s = 0;
        for (int32_t c = 0; c < cols; ++c) {
            s += pixel(r, c);
            at(r + 1, c + 1) = at(r, c + 1) + s;
        }
    }

    if (rows >= 2 * h + 1 && cols >= 2 * h + 1) {
        const int32_t area = static_cast<int32_t>(static_cast<uint32_t>(k) * static_cast<uint32_t>(k));
        const float reciprocal = 1.0f / static_cast<float>(area);
        for (int32_t r = h; r <= rows - h - 1; ++r) {
            const int32_t top = r - h;
            for (int32_t c = h; c <= cols - h - 1; ++c) {
                const int32_t left = c - h;
                const int64_t sum = at(top + k, left + k) - at(top + k, left) - at(top, left + k) + at(top, left);
                const float product = static_cast<float>(sum) * reciprocal;
                pixel(r, c) = static_cast<uint8_t>(static_cast<int>(product));
            }
        }
    }

    if (h < 1) return;
    // Top and bottom h rows copy the nearest filtered row.
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t c = 0; c < cols; ++c) {
            pixel(i, c) = pixel(h, c);
            pixel(rows - h + i, c) = pixel(rows - h - 1, c);
        }
    }
    // Left and right h columns copy the nearest filtered column.
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t a = pixel(r, h);
        const uint8_t b = pixel(r, cols - h - 1);
        for (int32_t j = 0; j < h; ++j) {
            pixel(r, j) = a;
            pixel(r, cols - h + j) = b;
        }
    }
}

}  // namespace lumetra
