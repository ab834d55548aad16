// Mask composition: working rectangles, the merge, the blur into the plane,
// the counters and their log line, OpenCV's exceptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "detect/MaskComposition.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/BoxBlur.h"
#include "imageutil/ScratchArena.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

// A uniform NV21 frame whose colour passes the skin rules.
void makeSkinFrame(int stride, int height, TestFrame& frame, int format = 1) {
    // Chroma rows are interleaved and half as many as luma rows, but just as long in bytes, so
    // both planes share one stride.
    frame.luma.assign(static_cast<size_t>(stride) * height, 150);
    frame.chroma.resize(static_cast<size_t>(stride) * (height / 2));
    for (size_t i = 0; i + 1 < frame.chroma.size(); i += 2) {
        // V is 160 and U is 110 in either format; only the byte order changes, so the colour stays
        // the same.
        frame.chroma[i] = format == 2 ? 110 : 160;      // NV21: V first
        frame.chroma[i + 1] = format == 2 ? 160 : 110;  // then U
    }
    frame.info = _tag_utils_IMAGEINFO{};
    frame.info.format = format;
    frame.info.width = static_cast<uint32_t>(stride);
    frame.info.height = static_cast<uint32_t>(height);
    // The descriptor borrows these buffers. Resizing the vectors afterwards, or copying the frame
    // and dropping the source, would leave its pointers dangling.
    frame.info.plane[0] = frame.luma.data();
    frame.info.plane[1] = frame.chroma.data();
    frame.info.stride[0] = frame.info.stride[1] = static_cast<uint32_t>(stride);
}

// A face slot whose landmarks lie far above and left of the frame: its
// polygon degenerates to the working pixel (0, 0), where the forehead points
// are limited to 0.
tagGkFaceStateT boxOnlyFace(SUtilsRect box) {
    tagGkFaceStateT face{};
    face.frameFaceArea = box;
    for (SLandMarkPoint& p : face.frameLandMarks) p = SLandMarkPoint{-5000, -5000};
    face.hasLandMarks = 1;
    return face;
}

// The expected 256 x 256 result: a rectangle of 255 and the pixel (0, 0),
// blurred by the library's own (separately tested) box blur.
std::vector<uint8_t> blurredRect(int top, int bottom, int left, int right) {
    // Bottom and right are exclusive: blurredRect(48, 188, 67, 145) sets rows 48 to 187 and
    // columns 67 to 144. The pixel at (0, 0) is set apart from the rectangle because the
    // degenerate polygon always adds it.
    std::vector<uint8_t> m(256 * 256, 0);
    m[0] = 255;
    for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c) m[r * 256 + c] = 255;
    lumetra::SScratchArena arena{};
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(lumetra::createScratchArena(256, 256, &arena, 0), 0);
    lumetra::boxBlur(m.data(), 15, 256, 256, &arena);
    lumetra::freeScratchArena(&arena);
    return m;
}

struct LoggedComposition {
    int milliseconds;
    int average;
};

LoggedComposition parseLog(const LogCapture& log) {
    const auto lines = log.withPrefix("skinDetectWithFaceAndLandmark 619 ");
    EXPECT_EQ(lines.size(), 1u);
    // The -1 values remain when the line is missing or unreadable, so the caller's comparisons
    // with counter values fail as well.
    LoggedComposition out{-1, -1};
    if (lines.empty()) return out;
    EXPECT_EQ(lines[0].priority, 6);
    EXPECT_EQ(lines[0].tag, "QRXglowkit");
    // sscanf returns 2 only if the fixed text up to the second number matches too, so a changed
    // wording is caught along with a missing number.
    EXPECT_EQ(std::sscanf(lines[0].text.c_str(), "skinDetectWithFaceAndLandmark 619 use time %d ms average=%d",
                          &out.milliseconds, &out.average),
              2)
        << lines[0].text;
    return out;
}

}  // namespace

TEST(MaskComposition, WorkingRectangleScaledFromTheFrame) {
    // 1920 x 1080: factors 0.13333334 and 0.23703703; (600, 300, 400, 400)
    // becomes (80, 71, 53, 94), enlarged to rows 48..187 and columns 67..144.
    struct Case {
        int stride, height;
        SUtilsRect box;
        int top, bottom, left, right;
    };
    // In the second case the 40-pixel box grows by 10 on each side, from 100..139 to 90..149. In
    // the third, scaling gives (100, 96, 30, 32), which grows to rows 88..135 and columns 93..136.
    const Case cases[] = {
        {1920, 1080, {600, 300, 400, 400}, 48, 188, 67, 145},
        {256, 256, {100, 100, 40, 40}, 90, 150, 90, 150},     // factors 1: unchanged
        {128, 96, {50, 36, 15, 12}, 88, 136, 93, 137},  // factors 2 and 2.6666667
    };
    CQRXFaceDetect detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        TestFrame frame;
        makeSkinFrame(c.stride, c.height, frame);
        TestMask mask;
        // The mask has the working size, 256 x 256, so the result can be compared byte for byte.
        // The old value 9 would show wherever the call left a byte unwritten.
        makeMask(256, 256, 9, mask);
        tagGkFaceStateT face = boxOnlyFace(c.box);
        ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, &face, 1), 0);
        EXPECT_EQ(mask.bytes, blurredRect(c.top, c.bottom, c.left, c.right));
    }
}

TEST(MaskComposition, NonColourFrameFindsNoSkin) {
    CQRXFaceDetect detector;
    TestFrame frame;
    makeSkinFrame(256, 256, frame);
    // Only the format field changes; the planes still hold skin colour. An empty result therefore
    // comes from the format, not from the pixels.
    frame.info.format = 6;
    TestMask mask;
    makeMask(256, 256, 9, mask);
    tagGkFaceStateT face = boxOnlyFace(SUtilsRect{100, 100, 40, 40});
    ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, &face, 1), 0);
    // An empty rectangle leaves just the blurred corner pixel: the face polygon is still drawn
    // when no skin is found, and the call still returns 0.
    EXPECT_EQ(mask.bytes, blurredRect(0, 0, 0, 0));
}

TEST(MaskComposition, MaskWidthIsItsStride) {
    CQRXFaceDetect detector;
    TestFrame frame;
    makeSkinFrame(640, 480, frame);
    tagGkFaceStateT face = boxOnlyFace(SUtilsRect{200, 100, 160, 160});
    TestMask a, b;
    makeMask(320, 240, 0, a);
    makeMask(320, 240, 0, b);
    // A width of 17 with an unchanged stride of 320 would give a visibly different mask if the
    // width were used anywhere.
    b.info.width = 17;  // not read
    ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, a.info, &face, 1), 0);
    ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, b.info, &face, 1), 0);
    EXPECT_EQ(a.bytes, b.bytes);
    // The mask is half the frame's size, so the box covers columns 100..179 and rows 50..129 here.
    // Row 120, column 160 lies inside it, far enough from the enlarged edge to keep the full 255.
    EXPECT_EQ(a.bytes[120 * 320 + 160], 255);  // the box centre
    EXPECT_EQ(a.bytes[20 * 320 + 20], 0);
}

TEST(MaskComposition, CountersAndTheirAverage) {
    CQRXFaceDetect detector;
    TestFrame frame;
    makeSkinFrame(256, 256, frame);
    tagGkFaceStateT face = boxOnlyFace(SUtilsRect{100, 100, 40, 40});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestMask mask;
        makeMask(256, 256, 0, mask);
        // The counters are shared by the whole process and other tests raise them too, so the
        // checks use differences from the values read here.
        const int32_t countBefore = lumetra::skinDetectCount.load();
        const int32_t sumBefore = lumetra::skinDetectTimeSum.load();
        LogCapture log;
        ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, &face, 1), 0);
        const LoggedComposition logged = parseLog(log);
        const int32_t count = lumetra::skinDetectCount.load();
        const int32_t sum = lumetra::skinDetectTimeSum.load();
        EXPECT_EQ(count, countBefore + 1);
        // Equality is allowed because a very short run may add nothing to the sum.
        EXPECT_GE(sum, sumBefore);
        // The average spans all calls so far, not just this one. Starting from zero, runs of 1500
        // and 2500 units would make the second line report average=2000 beside 2 ms.
        EXPECT_EQ(logged.average, sum / count);  // raw clock units
        // Integer division drops the remainder, so a run of 900 units is logged as 0 ms.
        EXPECT_EQ(logged.milliseconds, (sum - sumBefore) / 1000);
    }
}

TEST(MaskComposition, NullMaskPlaneRaisesWithNothingLoggedOrCounted) {
    CQRXFaceDetect detector;
    TestFrame frame;
    makeSkinFrame(256, 256, frame);
    tagGkFaceStateT face = boxOnlyFace(SUtilsRect{100, 100, 40, 40});
    TestMask mask;
    makeMask(256, 256, 0, mask);
    // Size and stride stay valid, so the missing pointer alone causes the exception.
    mask.info.plane[0] = nullptr;
    const int32_t count = lumetra::skinDetectCount.load();
    LogCapture log;
    EXPECT_THROW(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, &face, 1), cv::Exception);
    // No line of any kind may appear, not just the timing line. A failed run also leaves the count
    // alone, so it does not distort later averages.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(lumetra::skinDetectCount.load(), count);
}
