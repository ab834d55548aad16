// The two mask requests through the facade: results, what is left alone, the
// face slots across requests, the small plane on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

bool allBytes(const TestMask& m, uint8_t v) {
    return std::all_of(m.bytes.begin(), m.bytes.end(), [v](uint8_t b) { return b == v; });
}

std::vector<std::string> logPrefixes(const LogCapture& log) {
    std::vector<std::string> out;
    for (const LogLine& l : log.lines()) out.push_back(l.text.substr(0, l.text.find(' ')));
    return out;
}

class MaskRequests : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 10), 0); }
    CQRXFaceDetect& detector() { return *facade.detector; }
    tagGkFaceStateT& slot(int i) { return detector().landMarkDetector.faceStates[i]; }

    CQRXFaceDetectInterface facade;
};

}  // namespace

TEST_F(MaskRequests, NoFaceLeavesTheMaskAndLogsTwoLines) {
    TestFrame frame;
    makeFrame(cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 120, 200)), Layout::NV21, 0, frame);
    TestMask mask;
    makeMask(640, 480, 33, mask);
    LogCapture log;
    EXPECT_EQ(facade.getFaceMask(frame.info, mask.info), 0);
    EXPECT_TRUE(allBytes(mask, 33));
    EXPECT_EQ(logPrefixes(log), (std::vector<std::string>{"setSmallImg", "faceDetect"}));
    EXPECT_EQ(detector().smallImg.plane[0], nullptr);
    EXPECT_EQ(detector().smallImg.width, 512u);  // the last small size stays described
}

TEST_F(MaskRequests, OneFaceDrawsAndLogsThreeLines) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    TestMask mask;
    makeMask(512, 512, 33, mask);
    LogCapture log;
    EXPECT_EQ(facade.getFaceMask(frame.info, mask.info), 1);
    EXPECT_EQ(logPrefixes(log), (std::vector<std::string>{"setSmallImg", "faceDetect", "skinDetectWithFaceAndLandmark"}));
    EXPECT_FALSE(allBytes(mask, 33));
    EXPECT_EQ(slot(0).hasLandMarks, 1);
    EXPECT_EQ(slot(1).hasLandMarks, 0);
    EXPECT_EQ(detector().smallImg.plane[0], nullptr);
}

TEST_F(MaskRequests, FaceCountCapsByMaxFacesAndSlots) {
    TestFrame frame;
    // 12 faces of about 48 pixels on a 1024 x 768 small image.
    makeFrame(tilePicture(loadAstronaut(), 4, 3, cv::Size(320, 320)), Layout::NV21, 0, frame);
    struct Case {
        int maxFaces;
        int result;
        int slotsFitted;
    };
    for (const Case c : {Case{2, 2, 2}, Case{15, 10, 10}, Case{0, 0, 0}, Case{-3, -3, 0}}) {
        SCOPED_TRACE(c.maxFaces);
        CQRXFaceDetectInterface fresh;
        ASSERT_EQ(fresh.Init(LUMETRA_CASCADE_XML, c.maxFaces), 0);
        fresh.setFaceDetectParam(1024, 0.02f);
        TestMask mask;
        makeMask(1280, 960, 33, mask);
        EXPECT_EQ(fresh.getFaceMask(frame.info, mask.info), c.result);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(fresh.detector->landMarkDetector.faceStates[i].hasLandMarks, i < c.slotsFitted ? 1 : 0) << i;
        EXPECT_EQ(allBytes(mask, 33), c.slotsFitted == 0);
    }
}

TEST_F(MaskRequests, CallerCountBelowOneDoesNothing) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    SUtilsRect face{175, 67, 96, 96};
    for (const int count : {0, -1}) {
        SCOPED_TRACE(count);
        TestMask mask;
        makeMask(512, 512, 33, mask);
        LogCapture log;
        EXPECT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, count, &face), count);
        EXPECT_TRUE(allBytes(mask, 33));
        EXPECT_EQ(logPrefixes(log), std::vector<std::string>{"setSmallImg"});
        EXPECT_EQ(slot(0).hasLandMarks, 0);
    }
    TestMask mask;
    makeMask(512, 512, 33, mask);
    EXPECT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, 1, nullptr), 1);  // no rectangles to read
    EXPECT_TRUE(allBytes(mask, 33));
}

TEST_F(MaskRequests, CallerFacesBeyondTenAreIgnored) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    std::vector<SUtilsRect> faces(12, SUtilsRect{175, 67, 96, 96});
    TestMask mask;
    makeMask(512, 512, 0, mask);
    EXPECT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, 12, faces.data()), 12);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(slot(i).hasLandMarks, 1);
}

TEST(MaskRequestsWithoutCascade, CallerFacesWorkDetectionRaises) {
    CQRXFaceDetectInterface facade;
    ASSERT_EQ(facade.Init("/nonexistent/cascade.xml", 10), 1);
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV12, 0, frame);
    TestMask mask;
    makeMask(512, 512, 0, mask);
    SUtilsRect face{175, 67, 96, 96};
    EXPECT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, 1, &face), 1);
    EXPECT_GT(std::count(mask.bytes.begin(), mask.bytes.end(), 255), 2000);
    for (int i = 0; i < 3; ++i) {
        TestMask untouched;
        makeMask(512, 512, 33, untouched);
        EXPECT_THROW(facade.getFaceMask(frame.info, untouched.info), cv::Exception);
        EXPECT_EQ(facade.detector->smallImg.plane[0], nullptr);
        EXPECT_TRUE(allBytes(untouched, 33));
    }
}

TEST_F(MaskRequests, NullMaskPlaneRaisesAndReleasesTheSmallPlane) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    TestMask mask;
    makeMask(512, 512, 0, mask);
    mask.info.plane[0] = nullptr;
    EXPECT_THROW(facade.getFaceMask(frame.info, mask.info), cv::Exception);
    EXPECT_EQ(detector().smallImg.plane[0], nullptr);
}

TEST_F(MaskRequests, SmallImageThatCannotBeMadeEndsTheRequest) {
    // 1932 x 2: the small image would have no rows.
    std::vector<uint8_t> luma(1932 * 2, 100), chroma(1932, 128);
    _tag_utils_IMAGEINFO frame{};
    frame.format = 1;
    frame.width = 1932;
    frame.height = 2;
    frame.plane[0] = luma.data();
    frame.plane[1] = chroma.data();
    frame.stride[0] = frame.stride[1] = 1932;
    TestMask mask;
    makeMask(1932, 2, 33, mask);
    SUtilsRect face{0, 0, 2, 2};
    EXPECT_EQ(facade.getFaceMask(frame, mask.info), 0);
    EXPECT_EQ(facade.getFaceMaskWithFaces(frame, mask.info, 1, &face), 1);
    EXPECT_TRUE(allBytes(mask, 33));
    EXPECT_EQ(detector().smallImg.plane[0], nullptr);
}

TEST_F(MaskRequests, SlotsPersistAndBlendAcrossRequests) {
    TestFrame frame;
    makeFrame(tilePicture(loadAstronaut(), 3, 1, cv::Size(256, 256)), Layout::NV21, 0, frame);
    TestMask mask;
    makeMask(768, 256, 0, mask);
    std::vector<SUtilsRect> three = {{88, 34, 48, 48}, {344, 34, 48, 48}, {600, 34, 48, 48}};
    ASSERT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, 3, three.data()), 3);
    const tagGkFaceStateT first0 = slot(0), first1 = slot(1), first2 = slot(2);

    // The first face again, a little shifted: slot 0 blends, slots 1 and 2 stay.
    SUtilsRect moved{92, 38, 48, 48};
    ASSERT_EQ(facade.getFaceMaskWithFaces(frame.info, mask.info, 1, &moved), 1);
    EXPECT_EQ(std::memcmp(&slot(1), &first1, sizeof(first1)), 0);
    EXPECT_EQ(std::memcmp(&slot(2), &first2, sizeof(first2)), 0);

    CQRXFaceDetectInterface alone;  // the second fit on its own
    ASSERT_EQ(alone.Init(LUMETRA_CASCADE_XML, 10), 0);
    ASSERT_EQ(alone.getFaceMaskWithFaces(frame.info, mask.info, 1, &moved), 1);
    const tagGkFaceStateT& fit = alone.detector->landMarkDetector.faceStates[0];
    bool moves = false;
    for (int k = 0; k < 68; ++k) {
        EXPECT_EQ(slot(0).smallLandMarks[k].x, (4 * first0.smallLandMarks[k].x + fit.smallLandMarks[k].x) / 5);
        EXPECT_EQ(slot(0).smallLandMarks[k].y, (4 * first0.smallLandMarks[k].y + fit.smallLandMarks[k].y) / 5);
        moves |= fit.smallLandMarks[k].x != first0.smallLandMarks[k].x;
    }
    EXPECT_TRUE(moves) << "the shifted box should give another fit";
}

TEST(MaskRequestsFacade, WithoutDetectorAnswersFour) {
    CQRXFaceDetectInterface facade;
    delete facade.detector;
    facade.detector = nullptr;
    _tag_utils_IMAGEINFO frame{}, mask{};
    SUtilsRect face{0, 0, 10, 10};
    EXPECT_EQ(facade.getFaceMask(frame, mask), 4);
    EXPECT_EQ(facade.getFaceMaskWithFaces(frame, mask, 1, &face), 4);
}
