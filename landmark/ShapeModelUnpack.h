// Unpacking of the embedded shape model into its table layout
// (landmark/ShapeModelLayout.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "landmark/QRXLandMarkDetect.h"
#include "landmark/ShapeModelLayout.h"

namespace lumetra {

static_assert(kModelLandMarks == kLandMarkCount && kModelShapeValues == kShapeValueCount,
              "the model fits the detector's 68 landmarks");

// Inflates the embedded model into `buffer` (kUnpackedModelBytes) and points
// `model` into it. 0 on success; -1 when the decompressor cannot be had or a
// stream does not decode (the record is then not written).
int unpackLandMarkModel(uint8_t* buffer, SLandMarkModel* model);

// The same from any run of consecutive zlib streams and threshold table.
int unpackLandMarkModelFrom(const uint8_t* packed, size_t packedSize, const float* thresholds, uint8_t* buffer,
                            SLandMarkModel* model);

}  // namespace lumetra
