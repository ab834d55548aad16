// Inflates the embedded shape model, one zlib stream per decoder call.
#include "landmark/ShapeModelUnpack.h"

#include <libdeflate.h>

#include "data/EmbeddedShapeModel.h"

namespace lumetra {

int unpackLandMarkModelFrom(const uint8_t* packed, size_t packedSize, const float* thresholds, uint8_t* buffer,
                            SLandMarkModel* model) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) return -1;
    const uint8_t* in = packed;
    size_t inLeft = packedSize;
    size_t outPos = 0;
    // Each pass decodes one stream and appends its output: streams of 100 and 50 bytes fill
    // offsets 0 to 149. With packedSize 0 the loop is skipped and the model is still pointed into
    // buffer.
    while (inLeft > 0) {
        size_t consumed = 0;
        size_t produced = 0;
        // The consumed count is what locates the next stream, as the input carries no table of
        // stream sizes. The room offered shrinks with outPos, so output beyond kUnpackedModelBytes
        // ends in an error instead of a write past that size.
        const libdeflate_result r = libdeflate_zlib_decompress_ex(decompressor, in, inLeft, buffer + outPos,
                                                                  kUnpackedModelBytes - outPos, &consumed, &produced);
        if (r != LIBDEFLATE_SUCCESS) {
            libdeflate_free_decompressor(decompressor);
            return -1;
        }
        outPos += produced;
        in += consumed;
        inLeft -= consumed;
    }
    libdeflate_free_decompressor(decompressor);

    // The tables are views into buffer, not copies, so buffer must outlive the model's use and
    // suit int32_t alignment.
    const auto at = [buffer](size_t offset) { return reinterpret_cast<const int32_t*>(buffer + offset); };
    model->meanShape = at(kMeanShapeOffset);
    model->splitIndexA = at(kSplitIndexAOffset);
    model->splitIndexB = at(kSplitIndexBOffset);
    model->splitThreshold = thresholds;
    model->leafDelta = at(kLeafDeltaOffset);
    model->featureAnchor = at(kFeatureAnchorOffset);
    model->featureOffset = at(kFeatureOffsetOffset);
    return 0;
}

int unpackLandMarkModel(uint8_t* buffer, SLandMarkModel* model) {
    return unpackLandMarkModelFrom(lumetra_shape_model_zlib, embeddedShapeModelSize(), lumetra_split_thresholds,
                                   buffer, model);
}

}  // namespace lumetra
