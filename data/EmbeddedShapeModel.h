// The shape model carried in the library's read-only data (see
// data/shape_model_data.S for provenance and licence).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Consecutive zlib streams that inflate to the unpacked model layout.
extern const unsigned char lumetra_shape_model_zlib[];
extern const unsigned char lumetra_shape_model_zlib_end[];
// 112,500 little-endian float32 split thresholds, index tree * 15 + node.
extern const float lumetra_split_thresholds[];
extern const unsigned char lumetra_split_thresholds_end[];
}

namespace lumetra {

inline size_t embeddedShapeModelSize() {
    return static_cast<size_t>(lumetra_shape_model_zlib_end - lumetra_shape_model_zlib);
}

}  // namespace lumetra
