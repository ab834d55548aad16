// Frames and masks that own their bytes, as the tests, the benchmarks and the
// demo hand them to the library.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/qrx_utils/QRXCommonUtils.h"

namespace lumetra_frames {

// A YUV 4:2:0 frame (or a luma plane alone): `luma` holds height rows and
// `chroma` height / 2 rows of interleaved pairs, both `stride` bytes apart;
// `info` points into them.
struct Frame {
    std::vector<uint8_t> luma;
    std::vector<uint8_t> chroma;
    _tag_utils_IMAGEINFO info{};

    Frame() = default;
    Frame(const Frame&) = delete;  // info points into the planes
    Frame& operator=(const Frame&) = delete;
};

// Sizes the planes, luma filled with `lumaFill` and chroma with 128, and sets
// the descriptor: format 1 NV21, 2 NV12, 6 luma only (plane[1] null and
// stride[1] 0, the chroma bytes kept for writing).
void shapeFrame(Frame& frame, int format, int width, int height, int stride, int rotation, uint8_t lumaFill = 0);

// An 8-bit mask plane of `height` rows, `stride` bytes apart; `info` points
// into `bytes`.
struct Mask {
    std::vector<uint8_t> bytes;
    _tag_utils_IMAGEINFO info{};

    Mask() = default;
    Mask(const Mask&) = delete;  // info points into bytes
    Mask& operator=(const Mask&) = delete;
};

// Sizes the mask's bytes, every one `fill`, and sets the descriptor
// (format 6, width = stride).
void shapeMask(Mask& mask, int stride, int height, uint8_t fill);

}  // namespace lumetra_frames
