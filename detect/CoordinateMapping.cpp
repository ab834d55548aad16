/*
 * Converts points and rectangles between the frame and its small image, in both directions. One
 * point mapping scales each axis by its own factor and handles the four quarter turns; the
 * rectangle mapping sends two opposite corners through it, and the functions that work on whole
 * face lists build on these two. Going from the frame to the small image undoes the frame's
 * rotation, while coming back applies it. The small-image fields of the face states must be filled
 * before updateFaceAreaAndLandMark derives the frame fields, which the mask composition then
 * reads.
 */
#include "detect/CoordinateMapping.h"

#include <cmath>
#include <cstdint>

#include "common/Int32Arithmetic.h"
#include "detect/QRXFaceDetect.h"

namespace lumetra {
namespace {

bool isQuarterTurn(int32_t rotation) { return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270; }

int32_t sizeOf(uint32_t field) { return static_cast<int32_t>(field); }

}  // namespace

int mapSmallToSrcPoint(int32_t outW, int32_t outH, int32_t inW, int32_t inH, int32_t rotation, int32_t x, int32_t y,
                       int32_t* outX, int32_t* outY) {
    const bool upright = rotation == 0 || rotation == 180;
    const int32_t p = upright ? inW : inH;  // input extent along the output's x
    const int32_t q = upright ? inH : inW;  // and along its y
    // A zero input extent makes the factor infinite or NaN, which toPixel later saturates or turns
    // into 0.
    const float fx = static_cast<float>(outW) / static_cast<float>(p);
    const float fy = static_cast<float>(outH) / static_cast<float>(q);
    float u;
    float v;
    switch (rotation) {
        case 0:
            u = fx * static_cast<float>(x);
            v = fy * static_cast<float>(y);
            break;
        case 90:
            u = fx * static_cast<float>(y);
            // With a 40 x 20 input and a 200 x 400 output both factors are 10, so (5, 3) gives u =
            // 3 * 10 = 30 and v = (40 - 5) * 10 = 350.
            v = fy * static_cast<float>(wrapSub(inW, x));
            break;
        case 180:
            u = std::fma(-fx, static_cast<float>(x), static_cast<float>(outW));
            v = std::fma(-fy, static_cast<float>(y), static_cast<float>(outH));
            break;
        case 270:
            u = fx * static_cast<float>(wrapSub(inH, y));
            v = fy * static_cast<float>(x);
            break;
        default:
            return 0;
    }
    *outX = toPixel(u);
    *outY = toPixel(v);
    return 0;
}

cv::Rect mapRect(int32_t outW, int32_t outH, int32_t inW, int32_t inH, int32_t rotation, const cv::Rect& r) {
    // The zeros matter: a rotation without a case writes nothing, so the result is then an empty
    // rectangle at the origin.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    mapSmallToSrcPoint(outW, outH, inW, inH, rotation, r.x, r.y, &x1, &y1);
    mapSmallToSrcPoint(outW, outH, inW, inH, rotation, wrapAdd(r.x, r.width), wrapAdd(r.y, r.height), &x2, &y2);
    // A turn can swap which corner is the smaller one, hence minimum and absolute difference. In
    // the 90 degree example above, (5, 3, 10, 4) has its corners at (30, 350) and (70, 250),
    // giving (30, 250, 40, 100).
    return cv::Rect(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, wrapAbs(wrapSub(x2, x1)), wrapAbs(wrapSub(y2, y1)));
}

void mapSrcRectsToSmall(const _tag_utils_IMAGEINFO* frame, const _tag_utils_IMAGEINFO* small, int n,
                        const SUtilsRect* rects, std::vector<cv::Rect>* out) {
    if (out == nullptr) return;
    out->resize(n > 0 ? static_cast<size_t>(n) : 0);  // a negative count empties the vector
    if (n < 1 || frame == nullptr || small == nullptr || rects == nullptr) return;

    // 90 becomes 270; the remainder turns the 360 of an upright frame back into 0, since 360 has
    // no case in the mapping.
    const int32_t turn = wrapSub(360, frame->rotation) % 360;  // the frame's turn undone
    for (int i = 0; i < n; ++i) {
        const SUtilsRect& r = rects[i];
        (*out)[static_cast<size_t>(i)] =
            mapRect(sizeOf(small->stride[0]), sizeOf(small->height), sizeOf(frame->stride[0]), sizeOf(frame->height),
                    turn, cv::Rect(r.x, r.y, r.width, r.height));
    }
}

}  // namespace lumetra

// Slots past the ten face slots are never touched. At a rotation other than a
// quarter turn only hasLandMarks is set; the frame area and landmarks keep
// what they held.
int CQRXFaceDetect::updateFaceAreaAndLandMark(_tag_utils_IMAGEINFO* frame, _tag_utils_IMAGEINFO* small,
                                              tagGkFaceStateT* states, int n) {
    if (frame == nullptr || small == nullptr || states == nullptr) return 1;

    // Input and output are swapped against mapSrcRectsToSmall: here the small image is the input.
    // Strides serve as widths, so row padding counts as part of the extent.
    const int32_t outW = lumetra::sizeOf(frame->stride[0]);
    const int32_t outH = lumetra::sizeOf(frame->height);
    const int32_t inW = lumetra::sizeOf(small->stride[0]);
    const int32_t inH = lumetra::sizeOf(small->height);
    const int32_t rotation = frame->rotation;
    const int count = n < kMaxFaceCount ? n : kMaxFaceCount;
    for (int i = 0; i < count; ++i) {
        tagGkFaceStateT& s = states[i];
        s.hasLandMarks = 1;
        if (!lumetra::isQuarterTurn(rotation)) continue;
        const SUtilsRect& a = s.smallFaceArea;
        const cv::Rect mapped = lumetra::mapRect(outW, outH, inW, inH, rotation, cv::Rect(a.x, a.y, a.width, a.height));
        s.frameFaceArea = SUtilsRect{mapped.x, mapped.y, mapped.width, mapped.height};
        for (int k = 0; k < kLandMarkCount; ++k)
            lumetra::mapSmallToSrcPoint(outW, outH, inW, inH, rotation, s.smallLandMarks[k].x, s.smallLandMarks[k].y,
                                        &s.frameLandMarks[k].x, &s.frameLandMarks[k].y);
    }
    return 0;
}
