/*
 * Builds the benchmark inputs in memory: the photo is read from disk, resized onto a grey BGR
 * canvas, and the canvas is written into the luma and chroma planes of a caller's frame. Each
 * scene decodes the photo again, so building one belongs in setup, outside timed loops. A missing
 * photo or an odd side surfaces as an exception.
 */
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
    // The ROI shares the canvas's pixels and matches in size and type, so copyTo writes in place
    // instead of reallocating.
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
    // One face needs its own case: the width rule below would give side 1920 and y = -420, outside
    // the canvas. Zero and negative counts also land here, avoiding a division by zero.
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
    // 4:2:0 chroma holds one V/U pair per 2 x 2 pixels.
    if (w % 2 != 0 || h % 2 != 0) throw std::invalid_argument("frame sides must be even");
    lumetra_frames::shapeFrame(frame, 1, w, h, w, 0);
    lumetra_frames::writeYuv420sp(bgr, true, w, frame.luma.data(), frame.chroma.data());  // NV21: V first
}

void makeSceneFrame(int faces, Frame& frame) { makeNV21(astronautScene(faces), frame); }

void makeMask(int width, int height, Mask& mask) { lumetra_frames::shapeMask(mask, width, height, 0); }

const char* cascadePath() { return LUMETRA_CASCADE_XML; }

void silenceLibraryLog() { __android_log_set_minimum_priority(ANDROID_LOG_FATAL); }

}  // namespace lumetra_bench
