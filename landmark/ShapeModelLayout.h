// Byte layout of the unpacked shape model: 15 stages x 500 trees of depth 4,
// 500 feature pixels per stage, 68 landmarks. Values are little-endian int32,
// fixed point with 12 fraction bits relative to the face box. Shared by the
// library and tools/convert_shape_model.cpp, so it depends on nothing.
#pragma once

#include <cstddef>

namespace lumetra {

constexpr int kModelStages = 15;
constexpr int kTreesPerStage = 500;
constexpr int kModelTrees = kModelStages * kTreesPerStage;
constexpr int kSplitsPerTree = 15;
constexpr int kLeavesPerTree = 16;
constexpr int kFeaturesPerStage = 500;
constexpr int kModelLandMarks = 68;
constexpr int kModelShapeValues = 2 * kModelLandMarks;  // x0, y0, x1, y1, ...

constexpr size_t kSplitIndexAOffset = 0;           // [tree * 15 + node] first feature pixel
constexpr size_t kSplitIndexBOffset = 450000;      // [tree * 15 + node] second feature pixel
constexpr size_t kFeatureAnchorOffset = 900000;    // [stage * 500 + i] anchor landmark
constexpr size_t kMeanShapeOffset = 930000;        // [k] shape value k
constexpr size_t kLeafDeltaOffset = 930544;        // [(tree * 16 + leaf) * 136 + k]
constexpr size_t kFeatureOffsetOffset = 66210544;  // [(stage * 500 + i) * 2 + {0: dx, 1: dy}]
constexpr size_t kUnpackedModelBytes = 66270544;

// The split-threshold table beside it: one float32 per split node.
constexpr size_t kSplitThresholdBytes = size_t{kModelTrees} * kSplitsPerTree * 4;

static_assert(kSplitIndexBOffset == size_t{kModelTrees} * kSplitsPerTree * 4, "split tables");
static_assert(kFeatureAnchorOffset == kSplitIndexBOffset + size_t{kModelTrees} * kSplitsPerTree * 4, "split tables");
static_assert(kMeanShapeOffset == kFeatureAnchorOffset + size_t{kModelStages} * kFeaturesPerStage * 4, "anchors");
static_assert(kLeafDeltaOffset == kMeanShapeOffset + size_t{kModelShapeValues} * 4, "mean shape");
static_assert(kFeatureOffsetOffset ==
                  kLeafDeltaOffset + size_t{kModelTrees} * kLeavesPerTree * kModelShapeValues * 4,
              "leaves");
static_assert(kUnpackedModelBytes == kFeatureOffsetOffset + size_t{kModelStages} * kFeaturesPerStage * 2 * 4,
              "offsets");

}  // namespace lumetra
