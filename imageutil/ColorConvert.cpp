#include "imageutil/ColorConvert.h"

#include <algorithm>
#include <cstdlib>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include "common/Int32Arithmetic.h"
#include "platform/WorkingMemory.h"

namespace lumetra {

namespace {

// Planar 4:2:0 layout in one block: Y (stride w), then U and V (stride w / 2).
struct I420Planes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int32_t strideY;
    int32_t strideUV;
};

I420Planes i420Planes(uint8_t* block, int32_t w, int32_t h) {
    const int32_t area = wrapMul(w, h);
    return {block, block + area, block + wrapMul(area, 5) / 4, w, w / 2};
}

// (w * h * 3) / 2 bytes; a size that wraps negative cannot be allocated.
WorkingBlock allocI420(int32_t w, int32_t h) {
    const int32_t bytes = wrapMul(wrapMul(w, h), 3) / 2;
    if (bytes < 0) return WorkingBlock();
    return WorkingBlock(static_cast<size_t>(bytes));
}

// The three skin rules on unsigned bytes read as red, green, blue.
bool rule1(int c0, int c1, int c2) {
    const int hi = std::max({c0, c1, c2});
    const int lo = std::min({c0, c1, c2});
    return c0 >= 96 && c1 >= 41 && c2 >= 21 && c0 > c2 && c0 > c1 && std::abs(c0 - c1) >= 16 && hi - lo >= 16;
}

bool rule2(int c0, int c1, int c2) { return c0 >= 71 && c1 >= 41 && c2 >= 21 && c0 - c2 >= 16 && c0 - c1 >= 16; }

bool rule3(int c0, int c1, int c2) {
    return c0 >= 201 && c1 >= 211 && c2 >= 171 && std::abs(c0 - c1) <= 15 && c0 > c2 && c1 > c2;
}

}  // namespace

int convertToRGB24(const SUtilsImage& src, SUtilsImage& dst) {
    const int32_t sw = static_cast<int32_t>(src.stride[0]);
    const int32_t sh = static_cast<int32_t>(src.height);
    const int32_t dw = static_cast<int32_t>(dst.stride[0]);
    const int32_t dh = static_cast<int32_t>(dst.height);

    // Both buffers are attempted before either failure is looked at.
    WorkingBlock a = allocI420(sw, sh);
    WorkingBlock b = allocI420(dw, dh);
    if (!a || !b) return 3;

    const I420Planes pa = i420Planes(a.get(), sw, sh);
    const I420Planes pb = i420Planes(b.get(), dw, dh);
    // A frame without both planes, or one libyuv refuses, is not converted:
    // an unwritten A would turn stale heap bytes into skin.
    const bool planes = src.plane[0] != nullptr && src.plane[1] != nullptr;
    int converted = -1;
    if (planes && src.format == kImageNV12) {
        converted = libyuv::NV12ToI420(src.plane[0], sw, src.plane[1], sw, pa.y, pa.strideY, pa.u, pa.strideUV, pa.v,
                                       pa.strideUV, sw, sh);
    } else if (planes && src.format == kImageNV21) {
        converted = libyuv::NV21ToI420(src.plane[0], sw, src.plane[1], sw, pa.y, pa.strideY, pa.u, pa.strideUV, pa.v,
                                       pa.strideUV, sw, sh);
    }
    if (converted != 0) return 2;  // A and B are freed on every way out

    libyuv::I420Scale(pa.y, pa.strideY, pa.u, pa.strideUV, pa.v, pa.strideUV, sw, sh, pb.y, pb.strideY, pb.u,
                      pb.strideUV, pb.v, pb.strideUV, dw, dh, libyuv::kFilterLinear);
    // Chroma planes exchanged so the bytes come out red-difference first.
    libyuv::I420ToRGB24(pb.y, pb.strideY, pb.v, pb.strideUV, pb.u, pb.strideUV, dst.plane[0], wrapMul(dw, 3), dw, dh);
    return 0;
}

int detectSkinRGB(const uint8_t* image, int32_t width, int32_t height, uint8_t* mask, int32_t firstRow,
                  int32_t endRow, const uint8_t* region) {
    if (image == nullptr || mask == nullptr) return 1;
    if (firstRow == 0 && endRow == 0) endRow = height;
    // Rows outside the image are never read or written.
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, std::max(height, 0));
    if (endRow <= firstRow || width < 1) return 0;

    for (int32_t r = firstRow; r < endRow; ++r) {
        const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = rowStart + static_cast<size_t>(x);
            if (region[i] != 255) continue;
            const int c0 = image[3 * i];
            const int c1 = image[3 * i + 1];
            const int c2 = image[3 * i + 2];
            // Rule 3 counts only where rule 2 fails, so any rule holding is skin.
            mask[i] = rule1(c0, c1, c2) || rule2(c0, c1, c2) || rule3(c0, c1, c2) ? 255 : 0;
        }
    }
    return 0;
}

}  // namespace lumetra
