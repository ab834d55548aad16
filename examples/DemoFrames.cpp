/*
 * Builds NV21 or NV12 frames from a photo or a raw file and turns them back into OpenCV pictures.
 * loadPhoto does its whole road in one call: signature check, decoding, crop, turn and conversion.
 * For raw data, RawFrameFile::open must succeed before next hands out the frames in file order.
 * Both roads shape the Frame before filling it, since plane sizes and pointers are read from it.
 * Failures return false with the reason in error.
 */
#include "DemoFrames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "PictureFrames.h"

namespace lumetra_demo {
namespace {

// These codes go into info.format; facesJson in examples/DemoOutputs.cpp compares with a literal
// 2, so a changed value must change there too.
constexpr int kFormatNV21 = 1;
constexpr int kFormatNV12 = 2;

// Luma takes stride x height bytes and chroma half as many again: 640 x 480 gives 307200 + 153600
// = 460800.
size_t frameBytes(int stride, int height) { return static_cast<size_t>(stride) * static_cast<size_t>(height) * 3 / 2; }

// Reads exactly the plane's bytes; false when the file ends or fails first.
bool readPlane(std::FILE* file, std::vector<uint8_t>& plane) {
    return std::fread(plane.data(), 1, plane.size(), file) == plane.size();
}

// Sets the one-line error; false.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// "what path: reason" for the errno of the call that just failed.
std::string systemError(const char* what, const std::string& path) {
    // Copied before any string is built, because an allocation may change errno.
    const int err = errno;
    return std::string(what) + " " + path + ": " + std::strerror(err);
}

// First bytes of the file: PNG or JPEG, else a one-line reason.
bool checkPhotoSignature(const std::string& path, std::string& error) {
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return fail(error, systemError("cannot open", path));
    unsigned char head[8] = {};
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    if (std::ferror(f.get())) return fail(error, systemError("cannot read", path));
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bool png = n == 8 && std::memcmp(head, kPng, 8) == 0;
    const bool jpeg = n >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff;
    if (png || jpeg) return true;
    error = path + ": unknown format (not PNG or JPEG; for raw NV21/NV12 frames give --size WxH)";
    return false;
}

// BGR picture with even sides into the frame's planes.
void fillFromBgr(const cv::Mat& bgr, Frame& frame) {
    lumetra_frames::writeYuv420sp(bgr, frame.info.format == kFormatNV21, static_cast<int>(frame.info.stride[0]),
                                  frame.info.plane[0], frame.info.plane[1]);
}

}  // namespace

bool loadPhoto(const std::string& path, int rotation, bool nv12, Frame& frame, std::string& error) {
    // Runs before imread, which also decodes other formats and reports failure as an empty Mat, so
    // a raw file given without --size gets the hint about it.
    if (!checkPhotoSignature(path, error)) return false;
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    if (photo.empty()) return fail(error, path + ": not a readable PNG or JPEG photo");
    // 641 x 481 becomes 640 x 480; a side of 1 becomes 0 and is refused below.
    const int w = photo.cols & ~1, h = photo.rows & ~1;  // NV21/NV12 need even sides
    if (w < 2 || h < 2)
        return fail(error,
                    path + ": photo too small (" + std::to_string(photo.cols) + "x" + std::to_string(photo.rows) + ")");
    const cv::Mat stored = lumetra_frames::storeTurned(photo(cv::Rect(0, 0, w, h)), rotation);
    // The sides come from the stored picture, not from w and h, since a quarter turn swaps them; a
    // stride equal to the width means no padding.
    lumetra_frames::shapeFrame(frame, nv12 ? kFormatNV12 : kFormatNV21, stored.cols, stored.rows, stored.cols, rotation);
    fillFromBgr(stored, frame);
    return true;
}

bool RawFrameFile::open(const std::string& path, int width, int height, int stride, int rotation, bool nv12,
                        std::string& error) {
    path_ = path;
    width_ = width;
    height_ = height;
    stride_ = stride;
    rotation_ = rotation;
    format_ = nv12 ? kFormatNV12 : kFormatNV21;
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) return fail(error, systemError("cannot open", path));
    struct stat st {};
    if (fstat(fileno(file_.get()), &st) != 0) return fail(error, systemError("cannot stat", path));
    if (!S_ISREG(st.st_mode)) return fail(error, path + ": not a regular file");
    // stride and height must be positive, as their product is the divisor below; parseOptions
    // ensures that for the command line.
    const size_t each = frameBytes(stride, height);
    const auto length = static_cast<unsigned long long>(st.st_size);
    if (length == 0 || length % each != 0)
        return fail(error, path + ": " + std::to_string(length) + " bytes is not a whole number of " +
                               std::to_string(width) + "x" + std::to_string(height) + " frames (stride " +
                               std::to_string(stride) + ", " + std::to_string(each) + " bytes each)");
    if (length / each > static_cast<unsigned long long>(INT32_MAX)) return fail(error, path + ": too many frames");
    frameCount_ = static_cast<int>(length / each);
    read_ = 0;
    return true;
}

bool RawFrameFile::next(Frame& frame, std::string& error) {
    if (!file_ || read_ >= frameCount_) return fail(error, path_ + ": no frame left");
    // Shaping comes first because readPlane takes its byte count from the sizes of the two
    // vectors.
    lumetra_frames::shapeFrame(frame, format_, width_, height_, stride_, rotation_);
    if (!readPlane(file_.get(), frame.luma) || !readPlane(file_.get(), frame.chroma))
        return fail(error, (std::ferror(file_.get()) ? systemError("cannot read", path_) : path_ + ": file shrank"));
    ++read_;
    return true;
}

cv::Mat packedLuma(const Frame& frame) {
    const _tag_utils_IMAGEINFO& f = frame.info;
    // The Mat header borrows the frame's rows and clone copies them without padding, so the result
    // outlives the frame: width 640, stride 704 and height 480 give 307200 bytes, not 337920.
    return cv::Mat(static_cast<int>(f.height), static_cast<int>(f.width), CV_8UC1, f.plane[0], f.stride[0]).clone();
}

cv::Mat frameToBgr(const Frame& frame) {
    const _tag_utils_IMAGEINFO& f = frame.info;
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    const cv::Mat luma(h, w, CV_8UC1, f.plane[0], f.stride[0]);
    // One two-channel element serves a 2 x 2 luma block: 640 x 480 has 320 x 240 pairs.
    const cv::Mat chroma(h / 2, w / 2, CV_8UC2, f.plane[1], f.stride[1]);
    cv::Mat bgr;
    cv::cvtColorTwoPlane(luma, chroma, bgr, f.format == kFormatNV12 ? cv::COLOR_YUV2BGR_NV12 : cv::COLOR_YUV2BGR_NV21);
    return bgr;
}

}  // namespace lumetra_demo
