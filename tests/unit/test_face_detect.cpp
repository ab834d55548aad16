// The face list road: detection settings, minimum size, caps, logs, threads.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <limits>
#include <string>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

// OpenCV's own detection on the plane exactly as the library must wrap it.
std::vector<cv::Rect> referenceDetect(const _tag_utils_IMAGEINFO& f, cv::Size minSize) {
    // A fresh classifier for each call keeps state from an earlier detection out of the reference
    // result.
    cv::CascadeClassifier reference(LUMETRA_CASCADE_XML);
    // The Mat wraps plane 0 without copying, so the frame must outlive the detection. Its step is
    // the width, not the stride: that is the reading the tests demand of the library, padded rows
    // included.
    cv::Mat luma(static_cast<int>(f.height), static_cast<int>(f.width), CV_8UC1, f.plane[0], f.width);
    std::vector<cv::Rect> found;
    // The empty last size sets no upper limit. The scale step 1.2 and the 3 neighbours decide
    // which boxes come out and in what order, so a change to either breaks the index-by-index
    // comparisons.
    reference.detectMultiScale(luma, found, 1.2, 3, 0, minSize, cv::Size());
    return found;
}

// A list has room for ten rectangles, so a longer reference is compared by its first ten, in
// order. The assertion on the count leaves just this helper when it fails, which keeps the loop
// from indexing past the end of expected; the calling test carries on.
void expectSameRects(const SFaceListInfos& list, const std::vector<cv::Rect>& expected) {
    ASSERT_EQ(list.count, static_cast<int>(std::min<size_t>(expected.size(), 10)));
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.rects[i].x, expected[i].x);
        EXPECT_EQ(list.rects[i].y, expected[i].y);
        EXPECT_EQ(list.rects[i].width, expected[i].width);
        EXPECT_EQ(list.rects[i].height, expected[i].height);
    }
}

// Linux shows one directory entry per thread of the process under this path. Names starting with a
// dot are skipped, since "." and ".." are not threads. The result is 0 if the directory cannot be
// opened.
int threadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

class FaceListTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so the tests below can count on a loaded
    // cascade.
    void SetUp() override { ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 10), 0); }
    CQRXFaceDetectInterface facade;
};

}  // namespace

TEST_F(FaceListTest, AstronautGivesOneFaceExactlyAsOpenCV) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    SFaceListInfos list{};
    LogCapture log;
    EXPECT_EQ(facade.faceDetect(frame.info, list), 0);
    EXPECT_EQ(list.count, 1);
    // Default ratio 1/15 on 512 x 512: minimum side 34.
    expectSameRects(list, referenceDetect(frame.info, cv::Size(34, 34)));
    const cv::Rect face(list.rects[0].x, list.rects[0].y, list.rects[0].width, list.rects[0].height);
    EXPECT_TRUE(face.contains(cv::Point(230, 130))) << face;  // between the eyes

    const auto lines = log.withPrefix("faceDetect 190 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 6);
    EXPECT_EQ(lines[0].tag, "QRXglowkit");
    EXPECT_NE(lines[0].text.find(" use time "), std::string::npos);
    // The expected ending is 11 characters long with its leading space and newline, which pins the
    // face count to the very end of the text.
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 11), " facenum=1\n");
}

TEST_F(FaceListTest, PlaneIsReadWithRowStepOfTheWidth) {
    // Rows padded to 520 bytes: the library must still take rows 512 apart.
    TestFrame frame;
    // Read 512 apart, row r starts 8 * r bytes before its real start, so the picture is sheared.
    // The reference reads it the same way; a library that honoured the stride would see a straight
    // picture and could give other boxes.
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame, 520, 255);
    SFaceListInfos list{};
    EXPECT_EQ(facade.faceDetect(frame.info, list), 0);
    expectSameRects(list, referenceDetect(frame.info, cv::Size(34, 34)));
}

TEST_F(FaceListTest, MinimumSizeRule) {
    // 2 x 2 faces of about 100 pixels on a 512 x 512 frame.
    TestFrame frame;
    makeFrame(tilePicture(loadAstronaut(), 2, 2, cv::Size(256, 256)), Layout::NV12, 0, frame);
    struct Case {
        float ratio;
        int side;
    };
    // Ratios at or outside the ends of the range 0 to 1, and NaN, stand for no minimum (side 0).
    // Inside it the side is 512 times the ratio, cut to an integer: 0.3 gives 153.6 and so 153,
    // 1/15 gives 34.13 and so 34.
    const Case cases[] = {{0.0f, 0},   {1.0f, 0},    {-0.5f, 0},    {1.5f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {0.5f, 256}, {0.3f, 153},
                          {1.0f / 15.0f, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        facade.setFaceDetectParam(512, c.ratio);
        SFaceListInfos list{};
        facade.faceDetect(frame.info, list);
        expectSameRects(list, referenceDetect(frame.info, cv::Size(c.side, c.side)));
    }
    // Absolute counts show that the comparisons above did not just match empty lists: with no
    // minimum all four faces of about 100 pixels appear, with a minimum of 256 none can.
    facade.setFaceDetectParam(512, 0.0f);
    SFaceListInfos all{};
    facade.faceDetect(frame.info, all);
    EXPECT_EQ(all.count, 4);
    facade.setFaceDetectParam(512, 0.5f);
    SFaceListInfos none{};
    facade.faceDetect(frame.info, none);
    EXPECT_EQ(none.count, 0);
}

TEST_F(FaceListTest, CapsByMaxFacesAndTen) {
    TestFrame frame;
    makeFrame(tilePicture(loadAstronaut(), 4, 3, cv::Size(200, 200)), Layout::NV21, 0, frame);
    // The tiled frame is 800 x 600, and 40 is 600 / 15: the default ratio applies to the shorter
    // side.
    const std::vector<cv::Rect> expected = referenceDetect(frame.info, cv::Size(40, 40));
    // The cases below are worked out for 12 detections, one of the caps lying exactly on that
    // number, so any other count makes them meaningless.
    ASSERT_EQ(expected.size(), 12u) << "the tiled frame should show 12 faces";

    struct Case {
        int maxFaces;
        int kept;
        int listCount;
    };
    // Two caps act in turn: maxFaces on the detector's vector, then ten on the list. With 15 all
    // 12 faces are kept but the list takes 10; with 3 both hold 3. A maxFaces of -1 comes back as
    // the return value, with an empty vector and a list count of 0.
    for (const Case c : {Case{10, 10, 10}, Case{15, 12, 10}, Case{12, 12, 10}, Case{3, 3, 3}, Case{0, 0, 0},
                         Case{-1, -1, 0}}) {
        SCOPED_TRACE(c.maxFaces);
        // The field is set directly on the facade's own detector, so it governs both the direct
        // call and the facade call below.
        facade.detector->maxFaces = c.maxFaces;
        std::vector<cv::Rect> faces;
        LogCapture log;
        EXPECT_EQ(facade.detector->faceDetect(frame.info, faces), c.kept);
        ASSERT_EQ(faces.size(), static_cast<size_t>(std::max(c.kept, 0)));
        for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i], expected[i]);
        const auto lines = log.withPrefix("faceDetect 190 ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(" facenum=12\n"), std::string::npos);  // counted before the cap

        SFaceListInfos list{};
        // The marker -7 fills every slot so that the loop below can tell slots the facade wrote
        // from those past the count, which must stay as they were.
        for (SUtilsRect& r : list.rects) r = SUtilsRect{-7, -7, -7, -7};
        EXPECT_EQ(facade.faceDetect(frame.info, list), 0);
        EXPECT_EQ(list.count, c.listCount);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(list.rects[i].x, i < c.listCount ? expected[i].x : -7);
    }
}

TEST_F(FaceListTest, NothingFoundWritesCountZeroOnly) {
    // A uniform plane has no contrast for the cascade to respond to, so no face can be found.
    std::vector<uint8_t> grey(320 * 240, 128);
    _tag_utils_IMAGEINFO frame{};
    frame.format = 6;
    frame.width = 320;
    frame.height = 240;
    frame.plane[0] = grey.data();
    frame.stride[0] = 320;
    SFaceListInfos list{};
    // A stale count and rectangle go in: the count must be overwritten with 0, while the rectangle
    // must survive.
    list.count = 9;
    list.rects[0] = SUtilsRect{5, 6, 7, 8};
    LogCapture log;
    EXPECT_EQ(facade.faceDetect(frame, list), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.rects[0].x, 5);
    const auto lines = log.withPrefix("faceDetect 190 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(" facenum=0\n"), std::string::npos);
}

TEST_F(FaceListTest, DetectionRunsOnTheCallersThread) {
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    // Counted before the first detection, so that worker threads started by any of the three calls
    // and still alive afterwards would show up.
    const int before = threadCount();
    SFaceListInfos list{};
    for (int i = 0; i < 3; ++i) facade.faceDetect(frame.info, list);
    EXPECT_EQ(threadCount(), before);
}

TEST(FaceList, WithoutCascadeOrPlaneOpenCVRaisesAndListStaysUntouched) {
    // This test does without the fixture because SetUp there would already have loaded a cascade.
    CQRXFaceDetectInterface facade;
    TestFrame frame;
    makeFrame(loadAstronaut(), Layout::NV21, 0, frame);
    SFaceListInfos list{};
    list.count = 6;
    LogCapture log;
    EXPECT_THROW(facade.faceDetect(frame.info, list), cv::Exception);  // no cascade loaded
    EXPECT_EQ(list.count, 6);

    ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 5), 0);
    // Dropping the earlier lines makes the last check speak for the null-plane call alone.
    log.clear();
    frame.info.plane[0] = nullptr;
    EXPECT_THROW(facade.faceDetect(frame.info, list), cv::Exception);  // null plane of non-zero size
    EXPECT_EQ(list.count, 6);
    // The exception leaves the call before its timing line is written.
    EXPECT_TRUE(log.withPrefix("faceDetect").empty());
}
