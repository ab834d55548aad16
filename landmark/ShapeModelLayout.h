// Byte layout of the unpacked shape model: 15 stages x 500 trees of depth 4,
// 500 feature pixels per stage, 68 landmarks. Values are little-endian int32,
// fixed point with 12 fraction bits relative to the face box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "landmark/QRXLandMarkDetect.h"

namespace lumetra {

constexpr int kModelStages = 15;
constexpr int kTreesPerStage = 500;
constexpr int kModelTrees = kModelStages * kTreesPerStage;
constexpr int kSplitsPerTree = 15;
constexpr int kLeavesPerTree = 16;
constexpr int kFeaturesPerStage = 500;

constexpr size_t kSplitIndexAOffset = 0;
constexpr size_t kSplitIndexBOffset = 450000;
constexpr size_t kFeatureAnchorOffset = 900000;
constexpr size_t kMeanShapeOffset = 930000;
constexpr size_t kLeafDeltaOffset = 930544;
constexpr size_t kFeatureOffsetOffset = 66210544;
constexpr size_t kUnpackedModelBytes = 66270544;

static_assert(kSplitIndexBOffset == kModelTrees * kSplitsPerTree * 4, "split tables");
static_assert(kMeanShapeOffset == kFeatureAnchorOffset + kModelStages * kFeaturesPerStage * 4, "anchors");
static_assert(kLeafDeltaOffset == kMeanShapeOffset + kShapeValueCount * 4, "mean shape");
static_assert(kFeatureOffsetOffset == kLeafDeltaOffset + size_t{kModelTrees} * kLeavesPerTree * kShapeValueCount * 4,
              "leaves");
static_assert(kUnpackedModelBytes == kFeatureOffsetOffset + kModelStages * kFeaturesPerStage * 2 * 4, "offsets");

// Inflates the embedded model into `buffer` (kUnpackedModelBytes) and points
// `model` into it. 0 on success; -1 when the decompressor cannot be had or a
// stream does not decode (the record is then not written).
int unpackLandMarkModel(uint8_t* buffer, SLandMarkModel* model);

// The same from any run of consecutive zlib streams and threshold table.
int unpackLandMarkModelFrom(const uint8_t* packed, size_t packedSize, const float* thresholds, uint8_t* buffer,
                            SLandMarkModel* model);

}  // namespace lumetra
