// Composes the face mask at 256 x 256 and resizes it into the caller's plane:
// skin inside the enlarged face boxes, united with each face's region without
// its eyes, blurred 15 x 15.
#include "detect/MaskComposition.h"

#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "common/Int32Arithmetic.h"
#include "common/UtilsImage.h"
#include "detect/FaceRegionMasks.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/BoxBlur.h"
#include "imageutil/ColorConvert.h"
#include "imageutil/ScratchArena.h"
#include "platform/LogTags.h"
#include "platform/WorkingMemory.h"

namespace lumetra {

std::atomic<int32_t> skinDetectCount{0};
std::atomic<int32_t> skinDetectTimeSum{0};

}  // namespace lumetra

namespace {

using lumetra::kWorkingSize;

// 65,536 bytes for a one-channel plane; the colour plane takes three times as much, 196,608.
constexpr int kWorkingPixels = kWorkingSize * kWorkingSize;
constexpr float kBoxEnlargement = 1.5f;
// Counted in working pixels, so the softening grows with the frame: across a frame 1024 wide, 15
// of them span 60 frame pixels.
constexpr int kBlurWindow = 15;

// Single-precision scaling into the working space, truncated toward zero.
int32_t toWorking(int32_t v, float factor) { return lumetra::truncToInt32(static_cast<float>(v) * factor); }

// Counts this composition and returns the running average in raw clock units.
int32_t countComposition(int64_t elapsed) {
    const int32_t count = lumetra::skinDetectCount.fetch_add(1) + 1;
    const int32_t add = static_cast<int32_t>(static_cast<uint32_t>(elapsed));
    // fetch_add returns the value before the addition, so adding once more gives the sum as of
    // this call, wrapping like the counter itself. Count and sum are separate atomics: with
    // detectors running in parallel, the average may pair values from different calls.
    const int32_t sum = static_cast<int32_t>(
        static_cast<uint32_t>(lumetra::skinDetectTimeSum.fetch_add(add)) + static_cast<uint32_t>(add));
    if (count == 0 || (count == -1 && sum == INT32_MIN)) return 0;  // only after 2^32 compositions
    return sum / count;
}

}  // namespace

// Each step needs the one before: the face boxes limit the skin search, the face polygons are
// added to its result, and the union is blurred and then resized. It reads frameFaceArea and
// frameLandMarks, so updateFaceAreaAndLandMark has to run first. Returns 2 when working memory
// cannot be had; the caller's plane is then untouched, because only the final resize writes to it.
int CQRXFaceDetect::skinDetectWithFaceAndLandmark(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask,
                                                  tagGkFaceStateT* states, int count) {
    const int64_t t0 = GetMS();
    if (count > kMaxFaceCount) count = kMaxFaceCount;  // the detector holds 10 face states

    const lumetra::WorkingBlock maskBuffer(kWorkingPixels);
    if (!maskBuffer) return 2;
    std::memset(maskBuffer.get(), 0, kWorkingPixels);
    const lumetra::WorkingBlock colour(kWorkingPixels * 3);
    const lumetra::WorkingBlock region(kWorkingPixels);
    if (!colour || !region) return 2;

    // The stride is taken as the width, as in updateFaceAreaAndLandMark, so the face coordinates
    // and these factors share one extent. A stride of 1024 gives e = 0.25, and a box with x = 400
    // and width 100 becomes 100 and 25.
    const uint32_t frameWidth = frame.stride[0];
    const uint32_t frameHeight = frame.height;
    const float e = static_cast<float>(static_cast<double>(kWorkingSize) / static_cast<double>(frameWidth));
    const float f = static_cast<float>(static_cast<double>(kWorkingSize) / static_cast<double>(frameHeight));
    std::vector<cv::Rect> boxes;
    // A negative count passed to reserve would convert to a huge size_t and raise an exception.
    boxes.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i) {
        const SUtilsRect& r = states[i].frameFaceArea;
        boxes.emplace_back(toWorking(r.x, e), toWorking(r.y, f), toWorking(r.width, e), toWorking(r.height, f));
    }
    lumetra::drawFaceRectMask(boxes, region.get(), kWorkingSize, kWorkingSize, kBoxEnlargement, kBoxEnlargement);

    const lumetra::SUtilsImage frameImage = lumetra::copyImageInfo(frame);
    lumetra::SUtilsImage colourImage{};
    colourImage.width = kWorkingSize;
    colourImage.height = kWorkingSize;
    colourImage.plane[0] = colour.get();
    colourImage.stride[0] = kWorkingSize;
    // A failed conversion does not end the composition: the face polygons still reach the mask.
    if (lumetra::convertToRGB24(frameImage, colourImage) != 0) {
        // Not NV21/NV12, or no memory: black pixels, which no skin rule accepts.
        std::memset(colour.get(), 0, kWorkingPixels * 3);
    }
    lumetra::detectSkinRGB(colour.get(), kWorkingSize, kWorkingSize, maskBuffer.get(), 0, 0, region.get());

    {
        // The enclosing block frees this matrix before the blur's arena is created.
        cv::Mat partMask(kWorkingSize, kWorkingSize, CV_8UC1, cv::Scalar(0));
        for (int i = 0; i < count; ++i) {
            lumetra::drawFacePartMask(static_cast<int32_t>(frameWidth), static_cast<int32_t>(frameHeight),
                                      kWorkingSize, kWorkingSize, states[i].frameLandMarks, &partMask,
                                      frame.rotation);
        }
        // A freshly allocated cv::Mat has no gaps between its rows, so one index can walk the
        // whole plane.
        const uint8_t* part = partMask.ptr<uint8_t>(0);
        uint8_t* out = maskBuffer.get();
        for (int i = 0; i < kWorkingPixels; ++i)
            if (part[i] != 0) out[i] = 255;
    }

    lumetra::SScratchArena arena{};
    if (lumetra::createScratchArena(kWorkingSize, kWorkingSize, &arena, 0) != 0) return 2;
    // Takes ownership only once creation has succeeded; from here the arena is freed on return and
    // on an exception alike.
    const lumetra::WorkingBlock arenaBuffer = lumetra::WorkingBlock::heldIn(arena.base);
    // Blurs in place after the union, so skin and polygon edges are softened together.
    lumetra::boxBlur(maskBuffer.get(), kBlurWindow, kWorkingSize, kWorkingSize, &arena);

    const cv::Mat working(kWorkingSize, kWorkingSize, CV_8UC1, maskBuffer.get(), kWorkingSize);
    const int maskWidth = static_cast<int>(mask.stride[0]);
    const int maskHeight = static_cast<int>(mask.height);
    // Wraps the caller's memory, which must hold stride[0] * height bytes. Size and type already
    // match what cv::resize is asked for, so it allocates no new buffer and the result lands
    // directly in the caller's plane.
    cv::Mat target(maskHeight, maskWidth, CV_8UC1, mask.plane[0], static_cast<size_t>(maskWidth));
    cv::resize(working, target, cv::Size(maskWidth, maskHeight), 0, 0, cv::INTER_LINEAR);

    const int64_t elapsed = GetMS() - t0;
    const int32_t average = countComposition(elapsed);
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "%s %d use time %d ms average=%d",
                        "skinDetectWithFaceAndLandmark", 619, static_cast<int>(elapsed / 1000), average);
    return 0;
}
