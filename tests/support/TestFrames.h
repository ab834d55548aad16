// Camera frames for tests: YUV 4:2:0 frames built from BGR pictures.
#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "FrameRecords.h"

namespace lumetra_test {

enum class Layout { NV21, NV12, LumaOnly };

// A frame that owns its planes; `info` points into `luma` and `chroma`.
using TestFrame = lumetra_frames::Frame;

std::string testDataPath(const std::string& name);

// Writes `content` to a file of that name in the test's temporary directory.
std::string writeTempFile(const std::string& name, const std::string& content);

// skimage's astronaut portrait (512 x 512 BGR); fails the test when missing.
cv::Mat loadAstronaut();

// Turns an upright picture so that turning it clockwise by `rotation` makes
// it upright again, i.e. the picture as a camera stores it.
cv::Mat storeTurned(const cv::Mat& upright, int rotation);

// Builds a frame of the picture's size (even sizes required). `stride` 0 means
// the width; a larger stride pads each row with `padValue`.
void makeFrame(const cv::Mat& bgr, Layout layout, int rotation, TestFrame& frame, int stride = 0,
               uint8_t padValue = 0);

// An 8-bit mask plane of `height` rows of `stride` bytes filled with `fill`.
using TestMask = lumetra_frames::Mask;
void makeMask(int stride, int height, uint8_t fill, TestMask& mask);

// The picture tiled `cols` x `rows` times, each tile scaled to `tile` pixels.
cv::Mat tilePicture(const cv::Mat& picture, int cols, int rows, cv::Size tile);

}  // namespace lumetra_test
