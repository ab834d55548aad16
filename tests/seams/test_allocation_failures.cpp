// Out-of-memory roads: the model buffer, the small plane, the composition's
// working buffers and arena. Failures are injected by the test allocator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "detect/MaskComposition.h"
#include "detect/QRXFaceDetect.h"
#include "failing_allocator.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

// Disarms on scope exit, also when a failed ASSERT returns early, so that the allocator's global
// state does not carry failures into the next test. Disarming twice is harmless, which lets a test
// do it sooner by hand.
struct Disarm {
    ~Disarm() { disarmAllocator(); }
};

// Gives each test a loaded detector and a face slot with landmarks, so composition can be called
// directly without running a whole request first. The allocator is not armed during this set-up,
// and its allocations therefore do not shift the call indexes used in the tests.
class AllocationFailures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(detector.Init(LUMETRA_CASCADE_XML, 10), 0);
        makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
        // One real request fills face slot 0 in frame coordinates.
        TestMask scratch;
        makeMask(512, 512, 0, scratch);
        SUtilsRect face{175, 67, 96, 96};
        ASSERT_EQ(detector.getFaceMaskWithFaces(frame.info, scratch.info, 1, &face), 1);
        // The tests pass faceStates straight to the composition, so slot 0 must be filled before
        // they start.
        ASSERT_EQ(detector.landMarkDetector.faceStates[0].hasLandMarks, 1);
    }

    CQRXFaceDetect detector;
    TestFrame frame;
};

}  // namespace

TEST(ModelAllocation, InitReportsMallocFailure) {
    CQRXLandMarkDetect landmarks;
    LogCapture log;
    armAllocator(0);
    const Disarm disarm;
    // Refusing call 0 hits the model buffer, before any table pointer has been set; both pointers
    // must still be null afterwards.
    EXPECT_EQ(landmarks.Init(), 2);
    ASSERT_EQ(log.lines().size(), 1u);
    expectLine(log.lines()[0], 6, "QRXUtils", "Init-55:malloc failed \n");
    EXPECT_EQ(landmarks.modelData, nullptr);
    EXPECT_EQ(landmarks.shapeModel.meanShape, nullptr);
}

TEST_F(AllocationFailures, CompositionTakesItsBuffersInOrder) {
    TestMask mask;
    makeMask(512, 512, 77, mask);
    // Index -1 matches no call, so this run only records the sizes.
    armAllocator(-1);
    const Disarm disarm;
    EXPECT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, detector.landMarkDetector.faceStates, 1), 0);
    // The position in this list is the failAt index used by the tests below: 0 to 2 are the mask,
    // colour and region buffers, 3 and 4 the conversion's I420 buffers, 5 the arena. A change in
    // allocation order must be carried over to those indexes. The fourth size is 393216 bytes for
    // the 512 x 512 frame, the fifth the same formula at 256 x 256.
    const std::vector<size_t> expected = {65536, 196608, 65536, 512 * 512 * 3 / 2, 98304, 256 * 256 * 45};
    EXPECT_EQ(armedRequests(), expected);
}

TEST_F(AllocationFailures, MissingWorkingMemoryLeavesThePlaneAndCounters) {
    struct Case {
        const char* name;
        int failAt;
    };
    // Indexes 3 and 4 are left out because a failed conversion still returns 0; they have their
    // own test below.
    for (const Case c : {Case{"mask buffer", 0}, Case{"colour buffer", 1}, Case{"region buffer", 2},
                         Case{"scratch arena", 5}}) {
        SCOPED_TRACE(c.name);
        TestMask mask;
        // The fill of 77 is neither blank 0 nor drawn 255, so even a partial write to the mask
        // shows.
        makeMask(512, 512, 77, mask);
        const int32_t count = lumetra::skinDetectCount.load();
        const int32_t sum = lumetra::skinDetectTimeSum.load();
        // The detector keeps blocks of its own, so a leak is judged against this starting count
        // and not against zero.
        const long live = liveBlocks();
        LogCapture log;
        armAllocator(c.failAt);
        const Disarm disarm;
        EXPECT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, detector.landMarkDetector.faceStates, 1),
                  2);
        disarmAllocator();
        EXPECT_TRUE(std::all_of(mask.bytes.begin(), mask.bytes.end(), [](uint8_t b) { return b == 77; }));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(lumetra::skinDetectCount.load(), count);
        EXPECT_EQ(lumetra::skinDetectTimeSum.load(), sum);
        EXPECT_EQ(liveBlocks(), live);
    }
}

TEST_F(AllocationFailures, ConversionWithoutMemoryFindsNoSkinButDrawsTheFace) {
    // Reference: the same faces on a frame whose colour cannot be converted.
    TestMask reference;
    makeMask(512, 512, 0, reference);
    // Format 6 is luma only, which makes the reference a mask drawn without any colour
    // information. The format must go back to 1 before the loop, or the conversion under test
    // would not be reached.
    frame.info.format = 6;
    ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, reference.info, detector.landMarkDetector.faceStates, 1),
              0);
    frame.info.format = 1;
    const long faceBytes = std::count(reference.bytes.begin(), reference.bytes.end(), 255);
    EXPECT_GT(faceBytes, 1000);  // the face-with-forehead region is drawn

    for (const int failAt : {3, 4}) {  // the two I420 buffers of the conversion
        SCOPED_TRACE(failAt);
        TestMask mask;
        makeMask(512, 512, 0, mask);
        armAllocator(failAt);
        const Disarm disarm;
        EXPECT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, detector.landMarkDetector.faceStates, 1),
                  0);
        // Losing either conversion buffer must give the same bytes as having no colour at all, not
        // merely a similar mask.
        EXPECT_EQ(mask.bytes, reference.bytes);
    }
}

TEST_F(AllocationFailures, RequestWithoutSmallPlaneEndsCleanly) {
    SUtilsRect face{175, 67, 96, 96};
    for (const bool withFaces : {true, false}) {
        SCOPED_TRACE(withFaces ? "getFaceMaskWithFaces" : "getFaceMask");
        TestMask mask;
        makeMask(512, 512, 77, mask);
        const long live = liveBlocks();
        LogCapture log;
        armAllocator(0);  // the small plane
        const Disarm disarm;
        const int result = withFaces ? detector.getFaceMaskWithFaces(frame.info, mask.info, 1, &face)
                                     : detector.getFaceMask(frame.info, mask.info);
        disarmAllocator();
        // With one face supplied the result is 1 although no mask is drawn, so the return value
        // alone does not tell that the mask was written.
        EXPECT_EQ(result, withFaces ? 1 : 0);
        EXPECT_TRUE(std::all_of(mask.bytes.begin(), mask.bytes.end(), [](uint8_t b) { return b == 77; }));
        EXPECT_EQ(detector.smallImg.plane[0], nullptr);
        EXPECT_EQ(liveBlocks(), live);
        // The log shows how far the request came: setSmallImg reported, while detection and
        // composition left no line.
        EXPECT_FALSE(log.withPrefix("setSmallImg").empty());
        EXPECT_TRUE(log.withPrefix("faceDetect").empty());
        EXPECT_TRUE(log.withPrefix("skinDetectWithFaceAndLandmark").empty());
    }
}

TEST_F(AllocationFailures, ScalingWithoutTemporaryPlaneGivesABlankSmallImage) {
    // 512 x 512 at width 512 needs no scaling; smallSize 300 does.
    detector.setFaceDetectParam(300, 1.0f / 15.0f);
    TestMask mask;
    makeMask(512, 512, 77, mask);
    // Call 0, the small plane itself, succeeds here; only the next one fails, so the request gets
    // past the point tested above.
    armAllocator(1);  // the temporary plane of the scaler
    const Disarm disarm;
    EXPECT_EQ(detector.getFaceMask(frame.info, mask.info), 0);
    // The small plane was allocated in this run, so a null field shows it was let go by the end of
    // the request.
    EXPECT_EQ(detector.smallImg.plane[0], nullptr);
    EXPECT_TRUE(std::all_of(mask.bytes.begin(), mask.bytes.end(), [](uint8_t b) { return b == 77; }));
}
