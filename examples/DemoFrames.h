// Camera frames for the demo: a photo turned into an NV21/NV12 frame, or the
// frames of a raw file, each owning its bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "FrameRecords.h"

namespace lumetra_demo {

// Luma and chroma planes, rows `stride` bytes apart; `info` points into them.
using lumetra_frames::Frame;

// Reads a PNG or JPEG photo, crops it to even sides, stores it turned back by
// `rotation` and converts it. False with a one-line `error`.
bool loadPhoto(const std::string& path, int rotation, bool nv12, Frame& frame, std::string& error);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A raw file of back-to-back frames of one size.
class RawFrameFile {
public:
    // Opens the file and checks that it holds a whole number (>= 1) of frames.
    bool open(const std::string& path, int width, int height, int stride, int rotation, bool nv12, std::string& error);
    int frameCount() const { return frameCount_; }
    // Reads the next frame into `frame`.
    bool next(Frame& frame, std::string& error);

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    int width_ = 0, height_ = 0, stride_ = 0, rotation_ = 0, format_ = 1;
    int frameCount_ = 0;
    int read_ = 0;
};

// The frame's luma as a width x height plane with rows `width` bytes apart.
cv::Mat packedLuma(const Frame& frame);

// The frame as stored, in BGR.
cv::Mat frameToBgr(const Frame& frame);

}  // namespace lumetra_demo
