// The two regions of the face mask: enlarged face boxes, and each face's
// face-with-forehead polygon without its eyes.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "landmark/QRXLandMarkDetect.h"

namespace lumetra {

// Clears the W x H mask and sets each rectangle, enlarged about its centre by
// the two factors, to 255. Bottom and right ends are limited to H-1 and W-1.
void drawFaceRectMask(const std::vector<cv::Rect>& rects, uint8_t* mask, int32_t W, int32_t H, float widthFactor,
                      float heightFactor);

// Scales 68 frame landmarks to the mask and fills face-with-forehead 255, then
// the second and the first eye 0, into `partMask`. Always 0.
int drawFacePartMask(int32_t frameWidth, int32_t frameHeight, int32_t maskWidth, int32_t maskHeight,
                     const SLandMarkPoint* landmarks, cv::Mat* partMask, int32_t rotation);

}  // namespace lumetra
