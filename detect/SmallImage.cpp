// The mask road's small image: the frame's luma plane scaled to the small
// width and turned upright.
#include <cstdint>

#include "common/UtilsImage.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/ScaleRotatePlane.h"
#include "platform/LogTags.h"
#include "platform/WorkingMemory.h"

namespace {

constexpr int32_t kMinSmallSize = 256;  // smallSize must exceed this to be used
constexpr int32_t kDefaultSmallWidth = 512;
constexpr int64_t kMaxSmallBytes = int64_t{1} << 31;  // plane sizes stay below 2^31 bytes
constexpr float kInt32Limit = 2147483648.0f;          // 2^31, exact in float

// Small height before it is made even: float32 arithmetic, frame row stride S and height h.
float smallHeight(int32_t w, uint32_t s, uint32_t h, int32_t rotation) {
    if (rotation == 90 || rotation == 270) {
        const float q = static_cast<float>(static_cast<double>(w) / static_cast<double>(h));
        return static_cast<float>(s) * q;
    }
    const float q = static_cast<float>(w) / static_cast<float>(s);
    return q * static_cast<float>(h);
}

// One error line, "setSmallImg ..." at error priority.
void logRefusal(const _tag_utils_IMAGEINFO& frame, int32_t w, float hPrime, const char* reason) {
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag,
                        "%s %d small image %d x %g refused (%s) src wxh=[%u x %u] degree=%d", "setSmallImg", 320, w,
                        static_cast<double>(hPrime), reason, frame.stride[0], frame.height, frame.rotation);
}

}  // namespace

// On refusal (return 2) the small descriptor gets plane 0 null, width, height
// and row stride 0 and the frame's rotation; the refusal line replaces the
// timing line. Its chroma fields and format code are never touched.
int CQRXFaceDetect::setSmallImg(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& small) {
    const int64_t t0 = GetMS();
    const lumetra::SUtilsImage src = lumetra::copyImageInfo(frame);
    const int32_t rotation = frame.rotation;

    auto refuse = [&](int32_t w, float hPrime, const char* reason) {
        small.width = 0;
        small.height = 0;
        small.plane[0] = nullptr;
        small.stride[0] = 0;
        small.rotation = rotation;
        logRefusal(frame, w, hPrime, reason);
        return 2;
    };

    const int32_t w = smallSize > kMinSmallSize ? smallSize : kDefaultSmallWidth;
    if (frame.plane[0] == nullptr || frame.stride[0] == 0 || frame.height == 0)
        return refuse(w, 0.0f, "frame has no luma plane");

    const float hPrime = smallHeight(w, frame.stride[0], frame.height, rotation);
    if (!(hPrime < kInt32Limit)) return refuse(w, hPrime, "too large");  // also not finite
    const int32_t h = static_cast<int32_t>(hPrime) / 2 * 2;
    if (h <= 0) return refuse(w, hPrime, "no rows");
    const int64_t bytes = int64_t{w} * h;
    if (bytes >= kMaxSmallBytes) return refuse(w, hPrime, "too large");
    lumetra::WorkingBlock plane(static_cast<size_t>(bytes));
    if (!plane) return refuse(w, hPrime, "out of memory");

    lumetra::SUtilsImage dst{};
    dst.width = static_cast<uint32_t>(w);
    dst.height = static_cast<uint32_t>(h);
    dst.plane[0] = plane.get();
    dst.stride[0] = static_cast<uint32_t>(w);
    dst.rotation = rotation;
    lumetra::scaleRotatePlane(src, dst, rotation);

    small.width = static_cast<uint32_t>(w);
    small.height = static_cast<uint32_t>(h);
    small.plane[0] = plane.release();  // the detector holds it until the request ends
    small.stride[0] = static_cast<uint32_t>(w);
    small.rotation = rotation;

    const int64_t t1 = GetMS();
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag,
                        "%s %d %p use time %d ms src wxh=[%d x %d] degree=%d", "setSmallImg", 320,
                        static_cast<void*>(this), static_cast<int>((t1 - t0) / 1000),
                        static_cast<int>(frame.stride[0]), static_cast<int>(frame.height), rotation);
    return 0;
}
