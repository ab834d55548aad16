// Fits 68 landmarks to one face slot: three stages of 500 regression trees
// over a fixed-point shape, then maps, and stores or blends, the result.
#include "landmark/LandMarkFitter.h"

#include <cmath>
#include <cstdint>

#include "common/Int32Arithmetic.h"
#include "landmark/ShapeModelLayout.h"

namespace lumetra {

namespace {

// Leaf (0..15) reached by global tree g on the stage's feature values.
int walkTree(const SLandMarkModel& model, int g, const int32_t* features) {
    const int base = g * kSplitsPerTree;
    int n = 0;
    for (int depth = 0; depth < 4; ++depth) {
        const int32_t diff = features[model.splitIndexA[base + n]] - features[model.splitIndexB[base + n]];
        // Strictly greater goes to 2n+1; equal, less and a NaN threshold to 2n+2.
        n = static_cast<float>(diff) > model.splitThreshold[base + n] ? 2 * n + 1 : 2 * n + 2;
    }
    return n - kSplitsPerTree;
}

// Shape value to pixel: one fused multiply-add in float, then +0.5 in double.
inline int32_t mapToPixel(float perUnit, int32_t value, int32_t origin) {
    return toPixel(std::fmaf(perUnit, static_cast<float>(value), static_cast<float>(origin)));
}

}  // namespace

int fitFaceLandMark(const SLandMarkImageView& view, tagGkFaceStateT& slot, const SLandMarkModel& model) {
    if (model.meanShape == nullptr) return -1;

    // The box grows downward by a tenth of its height.
    const int32_t box[4] = {slot.smallFaceArea.x, slot.smallFaceArea.y, slot.smallFaceArea.width,
                            wrapMul(slot.smallFaceArea.height, 110) / 100};

    int32_t shape[kShapeValueCount];
    for (int k = 0; k < kShapeValueCount; ++k) shape[k] = model.meanShape[k];

    const uint8_t* plane = view.image->plane[0];
    int32_t features[kFeaturesPerStage];
    for (int s = 0; s < kFitStages; ++s) {
        float T[4];
        float scale;
        calcSimilarityTransform(shape, model.meanShape, T, &scale);
        // Sampled once per stage: the stage's trees only read these values.
        samplePixelFeatures(plane, view.width, view.height, box, model.featureAnchor + kFeaturesPerStage * s,
                            model.featureOffset + 2 * kFeaturesPerStage * s, T, shape, scale, view.pixelLayout,
                            features);
        for (int t = 0; t < kTreesPerStage; ++t) {
            const int g = kTreesPerStage * s + t;
            const int leaf = walkTree(model, g, features);
            const int32_t* delta =
                model.leafDelta + (static_cast<size_t>(g) * kLeavesPerTree + leaf) * kShapeValueCount;
            for (int k = 0; k < kShapeValueCount; ++k) shape[k] = wrapAdd(shape[k], delta[k]);
        }
    }

    const float sx = static_cast<float>(box[2]) * 0x1p-12f;
    const float sy = static_cast<float>(box[3]) * 0x1p-12f;
    SLandMarkPoint mapped[kLandMarkCount];
    for (int p = 0; p < kLandMarkCount; ++p) {
        mapped[p].x = mapToPixel(sx, shape[2 * p], box[0]);
        mapped[p].y = mapToPixel(sy, shape[2 * p + 1], box[1]);
    }

    if (slot.hasLandMarks != 0) {
        for (int p = 0; p < kLandMarkCount; ++p) {
            SLandMarkPoint& held = slot.smallLandMarks[p];
            held.x = wrapAdd(wrapMul(held.x, 4), mapped[p].x) / 5;
            held.y = wrapAdd(wrapMul(held.y, 4), mapped[p].y) / 5;
        }
    } else {
        for (int p = 0; p < kLandMarkCount; ++p) slot.smallLandMarks[p] = mapped[p];
        slot.hasLandMarks = 1;
    }
    return 0;
}

}  // namespace lumetra
