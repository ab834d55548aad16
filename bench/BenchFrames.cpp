#include "bench/BenchFrames.h"

#include <android/log.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PictureFrames.h"

namespace lumetra_bench {

namespace {

const cv::Scalar kGround(128, 128, 128);

void placeScaled(const cv::Mat& photo, cv::Mat& canvas, const cv::Rect& where) {
    cv::Mat scaled;
    cv::resize(photo, scaled, where.size(), 0, 0, where.width < photo.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
    scaled.copyTo(canvas(where));
}

}  // namespace

cv::Mat loadAstronaut() {
    const std::string path = std::string(LUMETRA_TESTDATA_DIR) + "/astronaut.png";
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error(path + " missing: run scripts/setup.sh");
    return bgr;
}

cv::Mat astronautScene(int faces) {
    const cv::Mat photo = loadAstronaut();
    cv::Mat canvas(kFrameHeight, kFrameWidth, CV_8UC3, kGround);
    if (faces <= 1) {
        const int side = kFrameHeight;
        placeScaled(photo, canvas, cv::Rect((kFrameWidth - side) / 2, 0, side, side));
    } else {
        const int side = kFrameWidth / faces;
        for (int i = 0; i < faces; ++i)
            placeScaled(photo, canvas, cv::Rect(i * side, (kFrameHeight - side) / 2, side, side));
    }
    return canvas;
}

void makeNV21(const cv::Mat& bgr, Frame& frame) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    if (w % 2 != 0 || h % 2 != 0) throw std::invalid_argument("frame sides must be even");
    frame.bytes.assign(static_cast<size_t>(w) * h * 3 / 2, 0);
    uint8_t* luma = frame.bytes.data();
    uint8_t* chroma = luma + static_cast<size_t>(w) * h;
    lumetra_frames::writeYuv420sp(bgr, true, w, luma, chroma);  // NV21: V first
    frame.info = _tag_utils_IMAGEINFO{};
    frame.info.format = 1;
    frame.info.width = static_cast<uint32_t>(w);
    frame.info.height = static_cast<uint32_t>(h);
    frame.info.plane[0] = luma;
    frame.info.plane[1] = chroma;
    frame.info.stride[0] = static_cast<uint32_t>(w);
    frame.info.stride[1] = static_cast<uint32_t>(w);
    frame.info.rotation = 0;
}

void makeSceneFrame(int faces, Frame& frame) { makeNV21(astronautScene(faces), frame); }

void makeMask(int width, int height, Mask& mask) {
    mask.bytes.assign(static_cast<size_t>(width) * height, 0);
    mask.info = _tag_utils_IMAGEINFO{};
    mask.info.format = 6;
    mask.info.width = static_cast<uint32_t>(width);
    mask.info.height = static_cast<uint32_t>(height);
    mask.info.plane[0] = mask.bytes.data();
    mask.info.stride[0] = static_cast<uint32_t>(width);
}

const char* cascadePath() { return LUMETRA_CASCADE_XML; }

void silenceLibraryLog() { __android_log_set_minimum_priority(ANDROID_LOG_FATAL); }

}  // namespace lumetra_bench
