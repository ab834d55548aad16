// Face records and the face limit that every layer shares and the host exchanges.
#pragma once

#include <cstdint>

#include "common/LumetraExport.h"

// Rectangle in pixels: top-left corner and size. Same layout as cv::Rect.
struct LUMETRA_EXPORT SUtilsRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

constexpr int kMaxFaceCount = 10;

// Face list: `count` valid rectangles (0..10); slots from `count` on are
// left as they were.
struct LUMETRA_EXPORT SFaceListInfos {
    int32_t count;
    SUtilsRect rects[kMaxFaceCount];
};
