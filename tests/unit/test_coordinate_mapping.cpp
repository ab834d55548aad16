// Points, rectangles and face slots between the 640 x 480 frame and its small
// image: 512 x 384 at rotations 0 and 180, 512 x 682 at 90 and 270.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "detect/CoordinateMapping.h"
#include "detect/QRXFaceDetect.h"

namespace {

constexpr int32_t kFrameW = 640;
constexpr int32_t kFrameH = 480;

// The small image is 512 wide and follows the upright picture's proportions, its height cut to a
// whole number: 512 * 480 / 640 is 384, and with the sides swapped by a quarter turn 512 * 640 /
// 480 = 682.67 becomes 682. Other values, such as 45, get 384.
int32_t smallHeight(int rotation) { return rotation == 90 || rotation == 270 ? 682 : 384; }

// Sets just the sizes, the first stride and the rotation. The plane pointers stay null, so the
// mapping tests run on geometry alone, without pixels.
_tag_utils_IMAGEINFO descriptor(uint32_t stride, uint32_t height, int rotation) {
    _tag_utils_IMAGEINFO info{};
    info.width = stride;
    info.height = height;
    info.stride[0] = stride;
    info.rotation = rotation;
    return info;
}

// cv::Rect has equality and printing, so one EXPECT_EQ can compare all four numbers and show them
// on failure.
cv::Rect asRect(const SUtilsRect& r) { return cv::Rect(r.x, r.y, r.width, r.height); }

}  // namespace

TEST(MapSmallToSrcPoint, WorkedPoints) {
    struct Case {
        int rotation;
        int32_t x, y;
        int32_t frameX, frameY;
    };
    // At 90 the frame x comes from the small y and the frame y from the small x, counted back from
    // the bottom: 50 * 640 / 682 = 46.92 gives 47, and 480 - 100 * 480 / 512 = 386.25 gives 386.
    // At 270 it is the x that counts back: 640 - 46.92 gives 593.
    const Case cases[] = {
        {0, 100, 50, 125, 63},  // 62.5 rounds up
        {0, -1, 0, 0, 0},       // -1.25 + 0.5 truncates toward zero
        {0, -2, -2, -2, -2},
        {0, 512, 384, 640, 480},  // one past the last column and row
        {90, 100, 50, 47, 386},   {90, 0, 0, 0, 480},     {180, 100, 50, 515, 418},
        {180, 0, 0, 640, 480},    {270, 100, 50, 593, 94}, {270, 0, 0, 640, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rot " << c.rotation << " (" << c.x << ", " << c.y << ")");
        // No case expects -99, so an output left unwritten fails the comparison.
        int32_t x = -99, y = -99;
        EXPECT_EQ(lumetra::mapSmallToSrcPoint(kFrameW, kFrameH, 512, smallHeight(c.rotation), c.rotation, c.x, c.y, &x,
                                              &y),
                  0);
        EXPECT_EQ(x, c.frameX);
        EXPECT_EQ(y, c.frameY);
    }
}

TEST(MapSmallToSrcPoint, HalfTurnRoundsOnlyOnce) {
    // 480 - (480/704) * 627 is 52.4999962 fused, 52.5 with the product rounded first.
    int32_t x = 0, y = 0;
    // Adding 0.5 and truncating turns the fused 52.4999962 into 52, while an exact 52.5 would give
    // 53. The y result therefore tells the two ways of computing apart; x, at 571.77, is 572
    // either way.
    EXPECT_EQ(lumetra::mapSmallToSrcPoint(kFrameW, kFrameH, 938, 704, 180, 100, 627, &x, &y), 0);
    EXPECT_EQ(x, 572);
    EXPECT_EQ(y, 52);
}

TEST(MapSmallToSrcPoint, OtherRotationWritesNothing) {
    // Angles equivalent to a supported one, -90 and 360, are not normalised: they count as
    // unsupported just like 45. The call still returns 0, so the return value does not tell a
    // caller that nothing was written.
    for (const int rotation : {45, -90, 360}) {
        SCOPED_TRACE(rotation);
        int32_t x = 7, y = 8;
        EXPECT_EQ(lumetra::mapSmallToSrcPoint(kFrameW, kFrameH, 512, 384, rotation, 100, 50, &x, &y), 0);
        EXPECT_EQ(x, 7);
        EXPECT_EQ(y, 8);
    }
}

TEST(MapRect, SmallRectanglesIntoTheFrame) {
    struct Case {
        int rotation;
        cv::Rect frame;
    };
    // At 90 the corner (x, y) lands at the larger frame y.
    const Case cases[] = {{0, {125, 63, 75, 100}},
                          {90, {47, 330, 75, 56}},
                          {180, {440, 318, 75, 100}},
                          {270, {518, 94, 75, 56}}};
    // The expected sizes are differences of rounded corners. At 90, (100, 50) maps to (47, 386)
    // and the opposite corner (160, 130) to (122, 330), which gives x 47, y 330, width 75 and
    // height 56.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(lumetra::mapRect(kFrameW, kFrameH, 512, smallHeight(c.rotation), c.rotation, {100, 50, 60, 80}),
                  c.frame);
    }
}

TEST(MapSrcRectsToSmall, HostRectanglesIntoTheSmallImageAndBack) {
    struct Case {
        int rotation;
        cv::Rect small;
    };
    // At 90 the host corners (200, 100) and (360, 260) map to (405, 213) and (235, 384), hence
    // {235, 213, 170, 171}. The square gains a row because the two axes have slightly different
    // scales, 512 / 480 and 682 / 640, and each corner is rounded.
    const Case cases[] = {{0, {160, 80, 128, 128}},
                          {90, {235, 213, 170, 171}},
                          {180, {224, 176, 128, 128}},
                          {270, {107, 298, 170, 171}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const _tag_utils_IMAGEINFO frame = descriptor(kFrameW, kFrameH, c.rotation);
        const _tag_utils_IMAGEINFO small = descriptor(512, static_cast<uint32_t>(smallHeight(c.rotation)), c.rotation);
        // Both entries span the same two corners; the second starts at (360, 260) and runs
        // backwards to (200, 100).
        const SUtilsRect host[] = {{200, 100, 160, 160}, {360, 260, -160, -160}};
        std::vector<cv::Rect> out;
        lumetra::mapSrcRectsToSmall(&frame, &small, c.rotation == 0 ? 2 : 1, host, &out);
        ASSERT_EQ(out.size(), c.rotation == 0 ? 2u : 1u);
        EXPECT_EQ(out[0], c.small);
        if (c.rotation == 0) {
            EXPECT_EQ(out[1], c.small);  // a negative size maps like its normalised form
        }
        // The round trip is exact for this rectangle at each of the four rotations. Rounding to
        // whole pixels does not promise that for other rectangles.
        EXPECT_EQ(lumetra::mapRect(kFrameW, kFrameH, 512, smallHeight(c.rotation), c.rotation, out[0]),
                  cv::Rect(200, 100, 160, 160));
    }
}

TEST(MapSrcRectsToSmall, VectorEndsWithExactlyN) {
    const _tag_utils_IMAGEINFO frame = descriptor(kFrameW, kFrameH, 0);
    const _tag_utils_IMAGEINFO small = descriptor(512, 384, 0);
    const SUtilsRect host[] = {{200, 100, 160, 160}, {0, 0, 64, 48}};
    // Five stale rectangles go in, so a call that appended, or overwrote without shrinking, would
    // leave the wrong size or old values.
    std::vector<cv::Rect> out(5, cv::Rect(1, 2, 3, 4));
    lumetra::mapSrcRectsToSmall(&frame, &small, 2, host, &out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], cv::Rect(160, 80, 128, 128));
    // 64 * 0.8 = 51.2 and 48 * 0.8 = 38.4 both round down.
    EXPECT_EQ(out[1], cv::Rect(0, 0, 51, 38));
    // A count of zero must still clear the two results of the previous call.
    lumetra::mapSrcRectsToSmall(&frame, &small, 0, host, &out);
    EXPECT_TRUE(out.empty());
}

TEST(MapSrcRectsToSmall, OtherRotationGivesEmptyRectangles) {
    const _tag_utils_IMAGEINFO frame = descriptor(kFrameW, kFrameH, 45);
    const _tag_utils_IMAGEINFO small = descriptor(512, 384, 45);
    const SUtilsRect host[] = {{200, 100, 160, 160}};
    std::vector<cv::Rect> out;
    lumetra::mapSrcRectsToSmall(&frame, &small, 1, host, &out);
    // The vector keeps one entry per input even when the rotation is unsupported, so indices still
    // match the host's list.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], cv::Rect(0, 0, 0, 0));
}

namespace {

// Twelve slots in a row, each byte 0xA5, of which the detector has ten: a
// write past slot 9 shows in the last two.
class FaceSlotMapping : public ::testing::Test {
protected:
    static constexpr int kSlots = 12;

    // Fills the small-image fields that the mapping reads and leaves the rest at 0xA5. Landmark 1
    // differs from the others, so mixing up indices shows. Tests that loop over cases call this
    // again to wipe the previous case's results.
    void SetUp() override {
        std::memset(slots.data(), 0xA5, sizeof(slots));
        for (tagGkFaceStateT& s : slots) {
            s.smallFaceArea = SUtilsRect{100, 50, 60, 80};
            for (SLandMarkPoint& p : s.smallLandMarks) p = SLandMarkPoint{100, 50};
            s.smallLandMarks[1] = SLandMarkPoint{0, 0};
        }
        // The copy is taken byte for byte, padding included, so that untouched() can compare whole
        // slots with memcmp.
        std::memcpy(before.data(), slots.data(), sizeof(slots));
    }

    bool untouched(int i) const { return std::memcmp(&slots[i], &before[i], sizeof(tagGkFaceStateT)) == 0; }
    // Runs the detector on the slots with matching frame and small-image descriptors for the
    // rotation, and returns its status.
    int updated(int n, int rotation = 0) {
        _tag_utils_IMAGEINFO frame = descriptor(kFrameW, kFrameH, rotation);
        _tag_utils_IMAGEINFO small = descriptor(512, static_cast<uint32_t>(smallHeight(rotation)), rotation);
        return detector.updateFaceAreaAndLandMark(&frame, &small, slots.data(), n);
    }

    CQRXFaceDetect detector;
    std::array<tagGkFaceStateT, kSlots> slots;
    std::array<tagGkFaceStateT, kSlots> before;
};

}  // namespace

TEST_F(FaceSlotMapping, AreaAndLandmarksBackToTheFrame) {
    struct Case {
        int rotation;
        SUtilsRect area;
        SLandMarkPoint first, corner;  // landmarks (100, 50) and (0, 0)
    };
    const Case cases[] = {{0, {125, 63, 75, 100}, {125, 63}, {0, 0}},
                          {90, {47, 330, 75, 56}, {47, 386}, {0, 480}},
                          {180, {440, 318, 75, 100}, {515, 418}, {640, 480}},
                          {270, {518, 94, 75, 56}, {593, 94}, {640, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        SetUp();
        EXPECT_EQ(updated(1, c.rotation), 0);
        const tagGkFaceStateT& s = slots[0];
        EXPECT_EQ(s.hasLandMarks, 1);
        EXPECT_EQ(asRect(s.frameFaceArea), asRect(c.area));
        EXPECT_EQ(s.frameLandMarks[0].x, c.first.x);
        EXPECT_EQ(s.frameLandMarks[0].y, c.first.y);
        EXPECT_EQ(s.frameLandMarks[1].x, c.corner.x);
        EXPECT_EQ(s.frameLandMarks[1].y, c.corner.y);
        // Landmark 67 is the last of the 68, so a loop that stops short is caught here.
        EXPECT_EQ(s.frameLandMarks[67].x, c.first.x);
        EXPECT_EQ(s.frameLandMarks[67].y, c.first.y);
        // The small-image fields are only read.
        EXPECT_EQ(std::memcmp(&s.smallFaceArea, &before[0].smallFaceArea, sizeof(s.smallFaceArea)), 0);
        EXPECT_EQ(std::memcmp(s.smallLandMarks, before[0].smallLandMarks, sizeof(s.smallLandMarks)), 0);
        // One face was passed, so the other eleven slots must keep their bytes.
        for (int i = 1; i < kSlots; ++i) EXPECT_TRUE(untouched(i)) << i;
    }
}

TEST_F(FaceSlotMapping, OnlySlotsBelowNAndBelowTenAreWritten) {
    struct Case {
        int n;
        int written;
    };
    // A negative count acts like zero, and 12 is cut to the ten slots the detector has. Both still
    // return 0, so clamping is not reported as an error.
    for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{3, 3}, Case{10, 10}, Case{12, 10}}) {
        SCOPED_TRACE(c.n);
        SetUp();
        EXPECT_EQ(updated(c.n), 0);
        for (int i = 0; i < kSlots; ++i) {
            if (i < c.written) {
                EXPECT_EQ(slots[i].hasLandMarks, 1) << i;
                EXPECT_EQ(asRect(slots[i].frameFaceArea), cv::Rect(125, 63, 75, 100)) << i;
            } else {
                EXPECT_TRUE(untouched(i)) << i;
            }
        }
    }
}

TEST_F(FaceSlotMapping, NullPointerWritesNothing) {
    _tag_utils_IMAGEINFO frame = descriptor(kFrameW, kFrameH, 0);
    _tag_utils_IMAGEINFO small = descriptor(512, 384, 0);
    // Each pointer is null in turn while the others are valid. The status is 1, unlike the clamped
    // counts, which return 0.
    EXPECT_EQ(detector.updateFaceAreaAndLandMark(nullptr, &small, slots.data(), 3), 1);
    EXPECT_EQ(detector.updateFaceAreaAndLandMark(&frame, nullptr, slots.data(), 3), 1);
    EXPECT_EQ(detector.updateFaceAreaAndLandMark(&frame, &small, nullptr, 3), 1);
    for (int i = 0; i < kSlots; ++i) EXPECT_TRUE(untouched(i)) << i;
}

TEST_F(FaceSlotMapping, OtherRotationOnlySetsTheFlag) {
    EXPECT_EQ(updated(2, 45), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(slots[i].hasLandMarks, 1);
        // With the flag put back to its old value, the byte comparison below covers the whole slot
        // and proves that no other field changed.
        slots[i].hasLandMarks = before[i].hasLandMarks;
    }
    for (int i = 0; i < kSlots; ++i) EXPECT_TRUE(untouched(i)) << i;
}
