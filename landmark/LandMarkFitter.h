// Cascaded regression-tree fitting of 68 landmarks in fixed point.
#pragma once

#include <cstdint>

#include "common/UtilsImage.h"
#include "landmark/QRXLandMarkDetect.h"

namespace lumetra {

constexpr int kFitStages = 3;  // of the model's 15

// The fitter's view of the small upright luma image.
struct SLandMarkImageView {
    const SUtilsImage* image;
    int32_t width;        // row stride and horizontal extent
    int32_t height;
    int32_t pixelLayout;  // 0: one 8-bit sample per pixel
};

// Least-squares similarity between the current and the mean shape (136
// values each): T (2x2, row by row) carries mean-shape directions into the
// current shape; scale is its scale factor.
void calcSimilarityTransform(const int32_t* current, const int32_t* mean, float T[4], float* scale);

// The 500 feature pixel values of one stage around the current shape.
void samplePixelFeatures(const uint8_t* plane, int32_t width, int32_t height, const int32_t box[4],
                         const int32_t* anchors, const int32_t* offsets, const float T[4], const int32_t* shape,
                         float scale, int32_t pixelLayout, int32_t* features);

// Fits one face slot (its smallFaceArea) and stores or blends the landmarks.
// 0 fitted; -1 when the model holds no mean shape (nothing written).
int fitFaceLandMark(const SLandMarkImageView& view, tagGkFaceStateT& slot, const SLandMarkModel& model);

}  // namespace lumetra
