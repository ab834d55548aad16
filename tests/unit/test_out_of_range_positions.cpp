// Positions beyond int32: every float-to-int conversion saturates (NaN gives
// 0) instead of being undefined, and in-range values convert unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/Int32Arithmetic.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/BoxBlur.h"
#include "imageutil/ScratchArena.h"
#include "landmark/LandMarkFitter.h"
#include "landmark/ShapeModelLayout.h"
#include "support/TestFrames.h"

using namespace lumetra;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

}  // namespace

TEST(OutOfRangePositions, TruncationSaturatesBeyondInt32) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {2.75, 2},           {-2.75, -2},         {2147483647.0, kMax}, {2147483647.9, kMax},
        {2147483648.0, kMax}, {1e300, kMax},       {inf, kMax},          {-2147483648.0, kMin},
        {-2147483648.9, kMin}, {-2147483649.0, kMin}, {-inf, kMin},      {nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(truncToInt32(c.value), c.expected) << c.value;

    // Pixel positions: +0.5 in double, then the same truncation.
    const Case pixels[] = {
        {62.5, 63}, {-1.25, 0}, {-2.5, -2}, {2147483520.0, 2147483520}, {2147483648.0, kMax},
        {-2147483648.0, -2147483647}, {-3e9, kMin}, {nan, 0},
    };
    for (const Case& c : pixels) EXPECT_EQ(toPixel(static_cast<float>(c.value)), c.expected) << c.value;
}

TEST(OutOfRangePositions, FeaturePixelsFarOutsideReadTheNearestCorner) {
    // 4 x 3 plane holding 1..12; every feature on landmark 0 at offset 0.
    std::vector<uint8_t> plane(12);
    for (int i = 0; i < 12; ++i) plane[i] = static_cast<uint8_t>(i + 1);
    const std::vector<int32_t> anchors(kFeaturesPerStage, 0), offsets(2 * kFeaturesPerStage, 0);
    const std::vector<int32_t> shape(kShapeValueCount, 0);
    const float T[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        int32_t boxX, boxY;
        int expected;
    };
    // A box corner at 2^31 - 1 is 2^31 in float: beyond int32, the last column / row.
    const Case cases[] = {{kMax, kMax, 12}, {kMin, kMin, 1}, {kMax, kMin, 4}, {kMin, kMax, 9}, {1, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.boxX << ", " << c.boxY);
        const int32_t box[4] = {c.boxX, c.boxY, 4096, 4096};
        std::vector<int32_t> features(kFeaturesPerStage, -1);
        samplePixelFeatures(plane.data(), 4, 3, box, anchors.data(), offsets.data(), T, shape.data(), 1.0f, 0,
                            features.data());
        EXPECT_EQ(features, std::vector<int32_t>(kFeaturesPerStage, c.expected));
    }
}

TEST(OutOfRangePositions, LandmarksOfAFarBoxSaturate) {
    // Three stages of trees whose leaves add nothing: the fit returns the mean
    // shape, every landmark one box width right of the box's corner.
    constexpr int kTrees = 3 * kTreesPerStage;
    std::vector<int32_t> mean(kShapeValueCount, 0), splitA(kTrees * kSplitsPerTree, 0),
        splitB(kTrees * kSplitsPerTree, 1), leaves(size_t{kTrees} * kLeavesPerTree * kShapeValueCount, 0),
        anchors(kTrees, 0), offsets(2 * kTrees, 0);
    std::vector<float> thresholds(kTrees * kSplitsPerTree, 0.5f);
    for (int p = 0; p < kLandMarkCount; ++p) mean[2 * p] = 4096;
    const SLandMarkModel model{mean.data(),   splitA.data(),  splitB.data(), thresholds.data(),
                               leaves.data(), anchors.data(), offsets.data()};
    std::vector<uint8_t> plane(16 * 16, 7);
    SUtilsImage image{};
    image.plane[0] = plane.data();
    const SLandMarkImageView view{&image, 16, 16, 0};

    struct Case {
        SUtilsRect box;
        SLandMarkPoint expected;
    };
    const Case cases[] = {
        // x: 2147483000 + 4096 is past 2^31; y: -2147483000 is -2147483008 in float.
        {{2147483000, -2147483000, 4096, 4096}, {kMax, -2147483007}},
        {{kMin, kMin, -8192, 4096}, {kMin, -2147483647}},
        {{10, 20, 4096, 100}, {4106, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.x);
        tagGkFaceStateT slot{};
        slot.smallFaceArea = c.box;
        ASSERT_EQ(fitFaceLandMark(view, slot, model), 0);
        for (const SLandMarkPoint& p : slot.smallLandMarks) {
            EXPECT_EQ(p.x, c.expected.x);
            EXPECT_EQ(p.y, c.expected.y);
        }
    }
}

TEST(OutOfRangePositions, WorkingRectangleBeyondInt32Saturates) {
    // A 256 x 256 frame scales by 1: the width 2^31 - 1 becomes 2^31 in float,
    // which saturates, so the box reaches from far left to the last column.
    lumetra_test::TestFrame frame;
    lumetra_test::makeFrame(cv::Mat(256, 256, CV_8UC3, cv::Scalar(110, 140, 200)), lumetra_test::Layout::NV21, 0,
                            frame);
    lumetra_test::TestMask mask;
    lumetra_test::makeMask(256, 256, 9, mask);
    tagGkFaceStateT face{};
    face.frameFaceArea = SUtilsRect{-1073741824, 100, kMax, 40};
    for (SLandMarkPoint& p : face.frameLandMarks) p = SLandMarkPoint{-5000, -5000};  // polygons only at (0, 0)

    CQRXFaceDetect detector;
    ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, &face, 1), 0);

    // Rows 90..149 (centre 120, half height 30), columns 0..254, and the pixel (0, 0).
    std::vector<uint8_t> expected(256 * 256, 0);
    expected[0] = 255;
    for (int r = 90; r < 150; ++r)
        for (int c = 0; c < 255; ++c) expected[r * 256 + c] = 255;
    SScratchArena arena{};
    ASSERT_EQ(createScratchArena(256, 256, &arena, 0), 0);
    boxBlur(expected.data(), 15, 256, 256, &arena);
    freeScratchArena(&arena);
    EXPECT_EQ(mask.bytes, expected);
}
