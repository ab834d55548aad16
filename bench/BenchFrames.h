// Frames for the benchmarks: the astronaut photo placed into a 1920 x 1080
// NV21 frame, once or three times side by side.
#pragma once

#include <opencv2/core.hpp>

#include "FrameRecords.h"

namespace lumetra_bench {

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

using lumetra_frames::Frame;
using lumetra_frames::Mask;

// testdata/astronaut.png (512 x 512 BGR); throws std::runtime_error when missing.
cv::Mat loadAstronaut();

// 1920 x 1080 BGR on a grey ground: one face is the photo scaled to 1080 x 1080
// in the middle; three faces are three 640 x 640 copies side by side.
cv::Mat astronautScene(int faces);

// The BGR picture (even sides) as an upright NV21 frame, stride = width.
void makeNV21(const cv::Mat& bgr, Frame& frame);

// The scene of `faces` faces as an NV21 frame.
void makeSceneFrame(int faces, Frame& frame);

void makeMask(int width, int height, Mask& mask);

// The OpenCV cascade file the library embeds (loaded by path: no scratch file).
const char* cascadePath();

// Keeps the library's per-call log lines out of the measurements.
void silenceLibraryLog();

}  // namespace lumetra_bench
