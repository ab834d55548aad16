// The 500 feature pixels of one stage, placed around the current shape.
#include <cmath>
#include <cstdint>

#include "common/Int32Arithmetic.h"
#include "landmark/LandMarkFitter.h"
#include "landmark/ShapeModelLayout.h"

namespace lumetra {

namespace {

// The lower bound is tested last, so an extent of 0 yields index 0 rather than -1.
inline int32_t clampIndex(int32_t v, int32_t extent) {
    if (v > extent - 1) v = extent - 1;
    if (v < 0) v = 0;
    return v;
}

}  // namespace

// Each feature starts at its anchor landmark in the current shape, adds an offset turned by T, and
// is mapped through the face box to one pixel. Anchors index x, y pairs in shape, so they must
// stay within its landmarks.
void samplePixelFeatures(const uint8_t* plane, int32_t width, int32_t height, const int32_t box[4],
                         const int32_t* anchors, const int32_t* offsets, const float T[4], const int32_t* shape,
                         float scale, int32_t /*pixelLayout: only 8-bit samples exist*/, int32_t* features) {
    // The scale is a divisor below; 1 leaves the offsets undivided.
    if (scale == 0.0f) scale = 1.0f;
    // Shape units are 1/4096 of the box: with a box 200 wide at x 30, the value 2048 maps to 100 +
    // 30 = 130.
    const float fx = static_cast<float>(box[2]) * 0x1p-12f;
    const float fy = static_cast<float>(box[3]) * 0x1p-12f;
    const float boxX = static_cast<float>(box[0]);
    const float boxY = static_cast<float>(box[1]);
    for (int i = 0; i < kFeaturesPerStage; ++i) {
        const float dx = static_cast<float>(offsets[2 * i]);
        const float dy = static_cast<float>(offsets[2 * i + 1]);
        const int32_t p = anchors[i];
        const float sx = static_cast<float>(shape[2 * p]);
        const float sy = static_cast<float>(shape[2 * p + 1]);
        // The offset goes through T and then through 1/scale once more.
        const float u = std::fmaf(T[0], dx, T[1] * dy) / scale + sx;
        const float v = std::fmaf(T[2], dx, T[3] * dy) / scale + sy;
        // A position outside the image reads the nearest border pixel, so faces that overhang the
        // edge still yield a full feature set.
        const int32_t column = clampIndex(toPixel(std::fmaf(u, fx, boxX)), width);
        const int32_t row = clampIndex(toPixel(std::fmaf(v, fy, boxY)), height);
        // Width doubles as the row stride here, so rows must be exactly width bytes apart.
        features[i] = plane[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)];
    }
}

}  // namespace lumetra
