/*
 * Supplies the tests' pictures and frames: the photo is read from the test data directory, turned
 * into a camera's storage order and written as YUV 4:2:0 planes, with the shaping and conversion
 * left to the lumetra_frames helpers.
 */
#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PictureFrames.h"

namespace lumetra_test {

std::string testDataPath(const std::string& name) { return std::string(LUMETRA_TESTDATA_DIR) + "/" + name; }

std::string writeTempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + name;
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete when the path is returned.
    std::ofstream(path) << content;
    return path;
}

cv::Mat loadAstronaut() {
    cv::Mat bgr = cv::imread(testDataPath("astronaut.png"), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << "testdata/astronaut.png missing: run scripts/setup.sh";
    return bgr;
}

cv::Mat storeTurned(const cv::Mat& upright, int rotation) { return lumetra_frames::storeTurned(upright, rotation); }

void makeFrame(const cv::Mat& bgr, Layout layout, int rotation, TestFrame& frame, int stride, uint8_t padValue) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    // 4:2:0 chroma holds one pair for each 2 x 2 block of pixels. On an odd size the assertion
    // returns here with the frame unshaped, and the caller carries on.
    ASSERT_TRUE(w % 2 == 0 && h % 2 == 0) << "frame sizes must be even";
    if (stride == 0) stride = w;
    const int format = layout == Layout::NV21 ? 1 : layout == Layout::NV12 ? 2 : 6;
    lumetra_frames::shapeFrame(frame, format, w, h, stride, rotation, padValue);
    lumetra_frames::writeYuv420sp(bgr, layout != Layout::NV12, stride, frame.luma.data(), frame.chroma.data());
}

void makeMask(int stride, int height, uint8_t fill, TestMask& mask) { lumetra_frames::shapeMask(mask, stride, height, fill); }

cv::Mat tilePicture(const cv::Mat& picture, int cols, int rows, cv::Size tile) {
    cv::Mat scaled;
    cv::resize(picture, scaled, tile, 0, 0, cv::INTER_AREA);
    cv::Mat out(tile.height * rows, tile.width * cols, picture.type());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) scaled.copyTo(out(cv::Rect(c * tile.width, r * tile.height, tile.width, tile.height)));
    return out;
}

}  // namespace lumetra_test
