// NV12/NV21 frame to scaled 24-bit colour, and the skin colour rules.
#pragma once

#include <cstdint>

#include "common/UtilsImage.h"

namespace lumetra {

// Converts src (NV12 or NV21, stride[0] wide) scaled to dst (stride[0] wide,
// height rows of 3-byte pixels, rows 3 x width apart). 0 written; 2 unsupported
// format; 3 out of memory. With 2 or 3 dst is not touched.
int convertToRGB24(const SUtilsImage& src, SUtilsImage& dst);

// Marks skin (255) or not (0) where region is 255, rows [firstRow, endRow)
// (0, 0: all rows). 1 when image or mask is null, else 0.
int detectSkinRGB(const uint8_t* image, int32_t width, int32_t height, uint8_t* mask, int32_t firstRow,
                  int32_t endRow, const uint8_t* region);

}  // namespace lumetra
