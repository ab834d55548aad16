// liblumetra demo: finds the faces of a photo through the facade and prints
// the face list as JSON.
//   lumetra_demo [photo.png|photo.jpg]
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "interface/QRXFaceDetectInterface.h"

namespace {

// BGR picture (even sizes) to an NV21 frame owned by `bytes`.
_tag_utils_IMAGEINFO toNV21(const cv::Mat& bgr, std::vector<unsigned char>& bytes) {
    const int w = bgr.cols, h = bgr.rows;
    cv::Mat i420;
    cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
    bytes.assign(static_cast<size_t>(w) * h * 3 / 2, 0);
    const unsigned char* y = i420.ptr<unsigned char>(0);
    const unsigned char* u = y + w * h;
    const unsigned char* v = u + (w / 2) * (h / 2);
    std::copy(y, y + w * h, bytes.begin());
    unsigned char* vu = bytes.data() + w * h;
    for (int i = 0; i < (w / 2) * (h / 2); ++i) {
        vu[2 * i] = v[i];
        vu[2 * i + 1] = u[i];
    }
    _tag_utils_IMAGEINFO frame{};
    frame.format = 1;
    frame.width = static_cast<uint32_t>(w);
    frame.height = static_cast<uint32_t>(h);
    frame.plane[0] = bytes.data();
    frame.plane[1] = bytes.data() + w * h;
    frame.stride[0] = frame.stride[1] = static_cast<uint32_t>(w);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : LUMETRA_DEFAULT_PHOTO;
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) {
        std::fprintf(stderr, "lumetra_demo: cannot read %s\n", path.c_str());
        return 1;
    }
    photo = photo(cv::Rect(0, 0, photo.cols & ~1, photo.rows & ~1)).clone();
    std::vector<unsigned char> bytes;
    _tag_utils_IMAGEINFO frame = toNV21(photo, bytes);

    CQRXFaceDetectInterface facade;
    if (facade.Init(LUMETRA_CASCADE_XML, 10) != 0) {
        std::fprintf(stderr, "lumetra_demo: the cascade %s did not load\n", LUMETRA_CASCADE_XML);
        return 1;
    }
    SFaceListInfos list{};
    facade.faceDetect(frame, list);
    std::printf("{\"image\": \"%s\", \"width\": %d, \"height\": %d, \"faces\": [", path.c_str(), photo.cols, photo.rows);
    for (int i = 0; i < list.count; ++i) {
        const SUtilsRect& r = list.rects[i];
        std::printf("%s{\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d}", i ? ", " : "", r.x, r.y, r.width,
                    r.height);
    }
    std::printf("]}\n");
    return 0;
}
