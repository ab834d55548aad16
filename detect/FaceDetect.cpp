// Face detection on one 8-bit luma plane with the detector's Haar cascade.
#include <opencv2/core/mat.hpp>

#include "detect/QRXFaceDetect.h"
#include "platform/LogTags.h"

namespace {

constexpr double kScaleFactor = 1.2;
constexpr int kMinNeighbors = 3;

// Square minimum face size: ratio x shorter side, truncated; no minimum for a
// ratio outside (0, 1), NaN included.
cv::Size minimumFaceSize(float ratio, int width, int height) {
    if (!(ratio > 0.0f && ratio < 1.0f)) return cv::Size(0, 0);
    const int shorter = width < height ? width : height;
    const int side = static_cast<int>(ratio * static_cast<float>(shorter));
    return cv::Size(side, side);
}

}  // namespace

int CQRXFaceDetect::faceDetect(_tag_utils_IMAGEINFO& image, std::vector<cv::Rect>& faces) {
    const int64_t t0 = GetMS();
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    // Rows are taken `width` bytes apart whatever the descriptor's stride.
    const cv::Mat luma(height, width, CV_8UC1, image.plane[0], static_cast<size_t>(width));

    std::vector<cv::Rect> found;
    classifier.detectMultiScale(luma, found, kScaleFactor, kMinNeighbors, 0, minimumFaceSize(minFaceRatio, width, height),
                                cv::Size(0, 0));
    const int64_t t1 = GetMS();
    const int foundCount = static_cast<int>(found.size());
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "%s %d %p use time %lld ms facenum=%d\n",
                        "faceDetect", 190, static_cast<void*>(this), static_cast<long long>((t1 - t0) / 1000),
                        foundCount);

    const int kept = maxFaces < foundCount ? maxFaces : foundCount;
    if (kept > 0) faces.assign(found.begin(), found.begin() + kept);
    return kept;
}
