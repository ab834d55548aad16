#include "support/TestFrames.h"

#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumetra_test {

std::string testDataPath(const std::string& name) { return std::string(LUMETRA_TESTDATA_DIR) + "/" + name; }

std::string writeTempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << content;
    return path;
}

cv::Mat loadAstronaut() {
    cv::Mat bgr = cv::imread(testDataPath("astronaut.png"), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << "testdata/astronaut.png missing: run scripts/setup.sh";
    return bgr;
}

cv::Mat storeTurned(const cv::Mat& upright, int rotation) {
    cv::Mat out;
    switch (rotation) {
        case 90: cv::rotate(upright, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        case 180: cv::rotate(upright, out, cv::ROTATE_180); break;
        case 270: cv::rotate(upright, out, cv::ROTATE_90_CLOCKWISE); break;
        default: out = upright.clone(); break;
    }
    return out;
}

void makeFrame(const cv::Mat& bgr, Layout layout, int rotation, TestFrame& frame, int stride, uint8_t padValue) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    ASSERT_TRUE(w % 2 == 0 && h % 2 == 0) << "frame sizes must be even";
    if (stride == 0) stride = w;
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const uint8_t* y = i420.ptr<uint8_t>(0);
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + (w / 2) * (h / 2);

    frame.luma.assign(static_cast<size_t>(stride) * h, padValue);
    frame.chroma.assign(static_cast<size_t>(stride) * (h / 2), 128);
    for (int r = 0; r < h; ++r) std::copy(y + r * w, y + (r + 1) * w, frame.luma.begin() + r * stride);
    for (int r = 0; r < h / 2; ++r) {
        for (int c = 0; c < w / 2; ++c) {
            const uint8_t cu = u[r * (w / 2) + c];
            const uint8_t cr = v[r * (w / 2) + c];
            uint8_t* pair = frame.chroma.data() + r * stride + 2 * c;
            pair[0] = layout == Layout::NV12 ? cu : cr;
            pair[1] = layout == Layout::NV12 ? cr : cu;
        }
    }
    _tag_utils_IMAGEINFO& info = frame.info;
    info = _tag_utils_IMAGEINFO{};
    info.format = layout == Layout::NV21 ? 1 : layout == Layout::NV12 ? 2 : 6;
    info.width = static_cast<uint32_t>(w);
    info.height = static_cast<uint32_t>(h);
    info.plane[0] = frame.luma.data();
    info.plane[1] = layout == Layout::LumaOnly ? nullptr : frame.chroma.data();
    info.stride[0] = static_cast<uint32_t>(stride);
    info.stride[1] = layout == Layout::LumaOnly ? 0 : static_cast<uint32_t>(stride);
    info.rotation = rotation;
}

void makeMask(int stride, int height, uint8_t fill, TestMask& mask) {
    mask.bytes.assign(static_cast<size_t>(stride) * height, fill);
    mask.info = _tag_utils_IMAGEINFO{};
    mask.info.format = 6;
    mask.info.width = static_cast<uint32_t>(stride);
    mask.info.height = static_cast<uint32_t>(height);
    mask.info.plane[0] = mask.bytes.data();
    mask.info.stride[0] = static_cast<uint32_t>(stride);
}

cv::Mat tilePicture(const cv::Mat& picture, int cols, int rows, cv::Size tile) {
    cv::Mat scaled;
    cv::resize(picture, scaled, tile, 0, 0, cv::INTER_AREA);
    cv::Mat out(tile.height * rows, tile.width * cols, picture.type());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) scaled.copyTo(out(cv::Rect(c * tile.width, r * tile.height, tile.width, tile.height)));
    return out;
}

}  // namespace lumetra_test
