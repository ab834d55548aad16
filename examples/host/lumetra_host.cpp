// The README's host sample as a program: a photo as an NV21 frame, its face
// list, its face mask and the landmarks of the first face.
//   lumetra_host <photo> [cascade.xml]
// Without a cascade path Init uses the embedded cascade, written briefly to
// /data/vendor/camera_dump/facedata.xml.
#include <lumetra/QRXFaceDetect.h>  // the face states behind the facade
#include <lumetra/QRXFaceDetectInterface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The photo (cropped to even sides) as NV21: luma rows, then V,U pairs at
// half resolution, both `stride` bytes apart.
void toNV21(const cv::Mat& bgr, int stride, std::vector<uint8_t>& luma, std::vector<uint8_t>& chroma) {
    const int w = bgr.cols, h = bgr.rows;
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    const uint8_t* y = i420.ptr<uint8_t>(0);
    const uint8_t* u = y + static_cast<size_t>(w) * h;
    const uint8_t* v = u + static_cast<size_t>(w / 2) * (h / 2);
    luma.assign(static_cast<size_t>(stride) * h, 0);
    chroma.assign(static_cast<size_t>(stride) * (h / 2), 128);
    for (int r = 0; r < h; ++r) std::memcpy(&luma[static_cast<size_t>(r) * stride], y + static_cast<size_t>(r) * w, w);
    for (int r = 0; r < h / 2; ++r) {
        for (int c = 0; c < w / 2; ++c) {
            const size_t i = static_cast<size_t>(r) * (w / 2) + c;
            chroma[static_cast<size_t>(r) * stride + 2 * c] = v[i];
            chroma[static_cast<size_t>(r) * stride + 2 * c + 1] = u[i];
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <photo> [cascade.xml]\n", argv[0]);
        return 2;
    }
    const cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
    if (photo.cols < 2 || photo.rows < 2) {
        std::fprintf(stderr, "lumetra_host: cannot read %s\n", argv[1]);
        return 1;
    }
    const cv::Mat bgr = photo(cv::Rect(0, 0, photo.cols & ~1, photo.rows & ~1));
    const int stride = bgr.cols;
    std::vector<uint8_t> luma, chroma;
    toNV21(bgr, stride, luma, chroma);

    const auto faces = std::make_unique<CQRXFaceDetectInterface>();
    if (faces->Init(argc == 3 ? argv[2] : nullptr, 10) != 0) {
        std::fprintf(stderr, "lumetra_host: no cascade loaded\n");
        return 1;
    }

    _tag_utils_IMAGEINFO frame{};
    frame.format = 1;  // NV21
    frame.width = static_cast<uint32_t>(bgr.cols);
    frame.height = static_cast<uint32_t>(bgr.rows);
    frame.plane[0] = luma.data();
    frame.plane[1] = chroma.data();
    frame.stride[0] = static_cast<uint32_t>(stride);
    frame.stride[1] = static_cast<uint32_t>(stride);
    frame.rotation = 0;  // stored upright

    SFaceListInfos list{};
    faces->faceDetect(frame, list);

    std::vector<uint8_t> maskBytes(static_cast<size_t>(frame.stride[0]) * frame.height, 0);
    _tag_utils_IMAGEINFO mask{};
    mask.height = frame.height;
    mask.stride[0] = frame.stride[0];
    mask.plane[0] = maskBytes.data();
    const int masked = faces->getFaceMask(frame, mask);
    const long skin = std::count(maskBytes.begin(), maskBytes.end(), uint8_t{255});

    std::printf("%d face(s) listed, %d masked, %ld mask pixels at 255\n", list.count, masked, skin);
    for (int i = 0; i < list.count; ++i) {
        const SUtilsRect& r = list.rects[i];
        std::printf("face %d: x=%d y=%d width=%d height=%d\n", i, r.x, r.y, r.width, r.height);
    }
    if (masked > 0) {
        const SLandMarkPoint& nose = faces->detector->landMarkDetector.faceStates[0].frameLandMarks[30];
        std::printf("nose tip of face 0: (%d, %d)\n", nose.x, nose.y);
    }
    return 0;
}
