// The two regions of the face mask: enlarged face boxes, and each face's
// face-with-forehead polygon without its eyes.
#include "detect/FaceRegionMasks.h"

#include <cstddef>
#include <cstring>

#include "common/Int32Arithmetic.h"
#include "landmark/FaceParts.h"

namespace lumetra {

namespace {

// Half of the extent scaled by the factor in single precision.
int32_t halfExtent(int32_t extent, float factor) {
    // Truncates twice, after scaling and after halving: 101 * 1.5 = 151.5 becomes 151, then 75.
    return truncToInt32(static_cast<float>(extent) * factor) / 2;
}

}  // namespace

void drawFaceRectMask(const std::vector<cv::Rect>& rects, uint8_t* mask, int32_t W, int32_t H, float widthFactor,
                      float heightFactor) {
    if (mask == nullptr || W <= 0 || H <= 0) return;
    // Cleared before drawing, so the buffer may arrive with any content, an empty list gives an
    // all-zero mask and overlapping boxes simply unite.
    std::memset(mask, 0, static_cast<size_t>(W) * static_cast<size_t>(H));

    for (const cv::Rect& r : rects) {
        // A box at y = 100 with height 40 and factor 1.5 has cy = 120 and hh = 30, so rows 90 to
        // 149 are set.
        const int32_t cy = wrapAdd(r.y, r.height / 2);
        const int32_t hh = halfExtent(r.height, heightFactor);
        const int32_t down = wrapAdd(cy, hh);
        const int32_t bottom = down < H ? down : H - 1;
        const int32_t up = wrapSub(cy, hh);
        const int32_t top = up < 0 ? 0 : up;
        if (top >= bottom) continue;

        const int32_t cx = wrapAdd(r.x, r.width / 2);
        const int32_t hw = halfExtent(r.width, widthFactor);
        const int32_t leftEdge = wrapSub(cx, hw);
        const int32_t left = leftEdge < 0 ? 0 : leftEdge;
        const int32_t rightEdge = wrapAdd(cx, hw);
        const int32_t right = rightEdge < W ? rightEdge : W - 1;
        // Skips boxes left without columns and keeps the span positive: a negative difference cast
        // to size_t would become a huge memset length.
        if (left >= right) continue;

        // Ends are exclusive: rows top..bottom-1, columns left..right-1.
        const size_t span = static_cast<size_t>(right - left);
        for (int32_t row = top; row < bottom; ++row)
            std::memset(mask + static_cast<size_t>(row) * static_cast<size_t>(W) + static_cast<size_t>(left), 255,
                        span);
    }
}

int drawFacePartMask(int32_t frameWidth, int32_t frameHeight, int32_t maskWidth, int32_t maskHeight,
                     const SLandMarkPoint* landmarks, cv::Mat* partMask, int32_t rotation) {
    // Null input returns the same 0 as success, so the caller cannot tell that nothing was drawn.
    if (landmarks == nullptr || partMask == nullptr) return 0;

    // On the stack: the vectors free their storage also when an exception passes through.
    SFaceParts parts;
    clearFaceParts(&parts);

    // One factor per axis, as the mask need not have the frame's proportions. A frame 1024 wide
    // and a mask 256 wide give 0.25, so x = 403 becomes 100.75 and is truncated to 100.
    const float fx = static_cast<float>(static_cast<double>(maskWidth) / static_cast<double>(frameWidth));
    const float fy = static_cast<float>(static_cast<double>(maskHeight) / static_cast<double>(frameHeight));
    SLandMarkPoint scaled[kLandMarkCount];
    for (int k = 0; k < kLandMarkCount; ++k) {
        scaled[k].x = truncToInt32(static_cast<float>(landmarks[k].x) * fx);
        scaled[k].y = truncToInt32(static_cast<float>(landmarks[k].y) * fy);
    }

    initFaceParts(&parts, scaled, rotation);
    // The order matters: the eyes are cut out of the filled polygon, and filling it last would
    // cover them again. partMask is not cleared here, so calls for several faces build up one
    // mask, later faces drawing over earlier ones.
    fillFacePart(&parts, &parts.faceWithForehead, maskWidth, maskHeight, partMask, 255);
    fillFacePart(&parts, &parts.secondEye, maskWidth, maskHeight, partMask, 0);
    fillFacePart(&parts, &parts.firstEye, maskWidth, maskHeight, partMask, 0);
    releaseFaceParts(&parts);
    return 0;
}

}  // namespace lumetra
