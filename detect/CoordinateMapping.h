// Mapping of points and rectangles between frame and small-image pixels.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

#include "common/QRXFaceTypes.h"
#include "platform/qrx_utils/QRXCommonUtils.h"

namespace lumetra {

// Maps (x, y) of an input image (inW x inH) into an output image
// (outW x outH) for rotation 0/90/180/270; any other rotation writes nothing.
// Always 0.
int mapSmallToSrcPoint(int32_t outW, int32_t outH, int32_t inW, int32_t inH, int32_t rotation, int32_t x, int32_t y,
                       int32_t* outX, int32_t* outY);

// The rectangle through its two corners, normalised.
cv::Rect mapRect(int32_t outW, int32_t outH, int32_t inW, int32_t inH, int32_t rotation, const cv::Rect& r);

// The host's n frame rectangles into small-image pixels; `out` ends with n.
void mapSrcRectsToSmall(const _tag_utils_IMAGEINFO* frame, const _tag_utils_IMAGEINFO* small, int n,
                        const SUtilsRect* rects, std::vector<cv::Rect>* out);

}  // namespace lumetra
