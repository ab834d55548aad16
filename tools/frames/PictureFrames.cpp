#include "PictureFrames.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

namespace lumetra_frames {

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

void writeYuv420sp(const cv::Mat& bgr, bool vuOrder, int stride, uint8_t* luma, uint8_t* chroma) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);  // w*h luma, then U and V planes of (w/2)*(h/2)
    const uint8_t* y = i420.ptr<uint8_t>(0);
    const uint8_t* u = y + static_cast<size_t>(w) * h;
    const uint8_t* v = u + static_cast<size_t>(w / 2) * (h / 2);
    for (int r = 0; r < h; ++r) std::memcpy(luma + static_cast<size_t>(r) * stride, y + static_cast<size_t>(r) * w, w);
    for (int r = 0; r < h / 2; ++r) {
        uint8_t* row = chroma + static_cast<size_t>(r) * stride;
        for (int c = 0; c < w / 2; ++c) {
            const size_t i = static_cast<size_t>(r) * (w / 2) + c;
            row[2 * c] = vuOrder ? v[i] : u[i];
            row[2 * c + 1] = vuOrder ? u[i] : v[i];
        }
    }
}

}  // namespace lumetra_frames
