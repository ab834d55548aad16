// Host-side helpers shared by the tests, the benchmarks and the demo: a BGR
// picture as the planes of an NV21/NV12 frame, and a picture stored turned.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace lumetra_frames {

// The upright picture as a camera stores it: turning the result clockwise by
// `rotation` (0, 90, 180, 270) makes it upright again.
cv::Mat storeTurned(const cv::Mat& upright, int rotation);

// Writes the BGR picture (even sides) as YUV 4:2:0: `luma` gets rows x cols
// bytes and `chroma` rows/2 rows of interleaved pairs (V first when
// `vuOrder`, as NV21; U first as NV12), both with rows `stride` bytes apart.
// Bytes past the picture's width in each row are not touched.
void writeYuv420sp(const cv::Mat& bgr, bool vuOrder, int stride, uint8_t* luma, uint8_t* chroma);

}  // namespace lumetra_frames
