// The whole mask road on a real photo: NV21 and NV12, all four rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

// A stored-frame point (continuous position) in the upright picture.
cv::Point2f upright(cv::Point2f p, int rotation, int storedW, int storedH) {
    // Positions are continuous, so the full side is subtracted, not the side minus one. In a 640 x
    // 480 frame stored at 90, the point (47, 386) becomes (480 - 386, 47) = (94, 47).
    switch (rotation) {
        case 90: return {storedH - p.y, p.x};
        case 180: return {storedW - p.x, storedH - p.y};
        case 270: return {p.y, storedW - p.x};
        default: return p;
    }
}

// The stored mask turned upright: clockwise by the rotation, which is storing
// it turned by the rest of the full turn.
cv::Mat uprightMask(const cv::Mat& stored, int rotation) { return storeTurned(stored, (360 - rotation) % 360); }

// One run's results, all in upright coordinates, so that runs at different rotations compare
// directly.
struct MaskRun {
    int faces = 0;
    cv::Mat uprightMask;
    std::vector<cv::Point2f> uprightLandmarks;
    cv::Rect uprightBox;
};

// Stores the photo turned, sends it through the public interface and turns the results back
// upright. The landmarks and box come from face slot 0 alone, so they describe the first face.
MaskRun runMask(const cv::Mat& photo, Layout layout, int rotation) {
    const cv::Mat stored = storeTurned(photo, rotation);
    TestFrame frame;
    makeFrame(stored, layout, rotation, frame);
    TestMask mask;
    makeMask(stored.cols, stored.rows, 0, mask);
    CQRXFaceDetectInterface facade;
    EXPECT_EQ(facade.Init(LUMETRA_CASCADE_XML, 10), 0);
    MaskRun run;
    run.faces = facade.getFaceMask(frame.info, mask.info);
    run.uprightMask = uprightMask(cv::Mat(stored.rows, stored.cols, CV_8UC1, mask.bytes.data()), rotation);
    const tagGkFaceStateT& s = facade.detector->landMarkDetector.faceStates[0];
    for (const SLandMarkPoint& p : s.frameLandMarks)
        run.uprightLandmarks.push_back(upright(cv::Point2f(p.x, p.y), rotation, stored.cols, stored.rows));
    // A turn changes which corner is top left, so two opposite corners are mapped and then sorted
    // by minimum and maximum. At 90 in a 640 x 480 frame, (47, 330) and (122, 386) become (150,
    // 47) and (94, 122), giving a box from (94, 47) to (150, 122).
    const cv::Point2f a = upright(cv::Point2f(s.frameFaceArea.x, s.frameFaceArea.y), rotation, stored.cols, stored.rows);
    const cv::Point2f b = upright(cv::Point2f(s.frameFaceArea.x + s.frameFaceArea.width,
                                              s.frameFaceArea.y + s.frameFaceArea.height),
                                  rotation, stored.cols, stored.rows);
    run.uprightBox = cv::Rect(cv::Point(cvRound(std::min(a.x, b.x)), cvRound(std::min(a.y, b.y))),
                              cv::Point(cvRound(std::max(a.x, b.x)), cvRound(std::max(a.y, b.y))));
    return run;
}

std::vector<cv::Point> faceOutline(const std::vector<cv::Point2f>& lm) {
    std::vector<cv::Point> poly;
    for (int i = 0; i <= 16; ++i) poly.emplace_back(cvRound(lm[i].x), cvRound(lm[i].y));
    // The upper points run backwards, from 26 to 17, so the outline continues from point 16 and
    // closes without crossing itself.
    for (int i = 26; i >= 17; --i) poly.emplace_back(cvRound(lm[i].x), cvRound(lm[i].y));
    return poly;
}

class EndToEnd : public ::testing::TestWithParam<Layout> {};

}  // namespace

TEST_P(EndToEnd, AstronautMaskAndLandmarksAgreeUnderEveryRotation) {
    const cv::Mat photo = loadAstronaut();
    const MaskRun base = runMask(photo, GetParam(), 0);
    ASSERT_EQ(base.faces, 1);

    // Landmarks: eyes above the nose tip, the nose tip above the mouth, the
    // chin lowest, the eye on the left of the picture numbered first.
    const auto& lm = base.uprightLandmarks;
    // Both ends are included, so 36 to 47 averages the twelve points of both eyes.
    auto meanY = [&](int from, int to) {
        float s = 0;
        for (int i = from; i <= to; ++i) s += lm[i].y;
        return s / (to - from + 1);
    };
    EXPECT_LT(meanY(36, 47), lm[30].y);
    EXPECT_LT(lm[30].y, meanY(48, 67));
    EXPECT_LT(meanY(48, 67), lm[8].y);
    EXPECT_LT(lm[39].x, lm[42].x);
    EXPECT_LT(meanY(36, 47), base.uprightBox.y + base.uprightBox.height / 2.0f);

    // Mask: high over the face skin, zero far away.
    cv::Mat inside(photo.size(), CV_8UC1, cv::Scalar(0));
    cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{faceOutline(lm)}, cv::Scalar(255));
    for (int e : {36, 42}) {  // leave the eyes out of the skin count
        std::vector<cv::Point> eye;
        for (int i = e; i < e + 6; ++i) eye.emplace_back(cvRound(lm[i].x), cvRound(lm[i].y));
        cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{eye}, cv::Scalar(0));
    }
    // Held as a double so that the ratio below is not an integer division.
    const double insideCount = cv::countNonZero(inside);
    cv::Mat high;
    // The comparison yields 255 or 0 per pixel, which makes the bitwise AND a plain intersection
    // with the outline.
    cv::bitwise_and(base.uprightMask > 128, inside, high);
    EXPECT_GT(cv::countNonZero(high) / insideCount, 0.8);

    // Shifting by one box size and then adding two makes the area three times as wide and high
    // around the same centre: {200, 100, 100, 100} becomes {100, 0, 300, 300}.
    cv::Rect near = base.uprightBox;
    near -= cv::Point(near.width, near.height);
    near += cv::Size(2 * near.width, 2 * near.height);
    // A copy is blanked because the rotation loop still compares against the full base mask.
    cv::Mat far = base.uprightMask.clone();
    // The enlarged box may reach past the picture, and a region outside the matrix would throw, so
    // it is clipped first.
    far(near & cv::Rect(0, 0, far.cols, far.rows)).setTo(0);
    EXPECT_EQ(cv::countNonZero(far), 0);

    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const MaskRun turned = runMask(photo, GetParam(), rotation);
        ASSERT_EQ(turned.faces, 1);
        double worst = 0;
        // The largest distance counts, so a single stray landmark fails the test where a mean
        // could hide it.
        for (int k = 0; k < 68; ++k) worst = std::max(worst, cv::norm(turned.uprightLandmarks[k] - lm[k]));
        EXPECT_LE(worst, 3.0);
        cv::Mat diff;
        cv::absdiff(turned.uprightMask, base.uprightMask, diff);
        // Edges may shift a little between rotations, so a pixel counts only when it differs by
        // more than 40 levels, and fewer than one in a hundred may do so.
        EXPECT_LT(cv::countNonZero(diff > 40), 0.01 * diff.total());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EndToEnd, ::testing::Values(Layout::NV21, Layout::NV12),
                         [](const ::testing::TestParamInfo<Layout>& p) { return p.param == Layout::NV21 ? "NV21" : "NV12"; });

// The layouts differ only in the order of the two chroma bytes, so the masks must match exactly,
// without the tolerance used between rotations.
TEST(EndToEndLayouts, NV12AndNV21GiveTheSameMask) {
    const cv::Mat photo = loadAstronaut();
    const MaskRun a = runMask(photo, Layout::NV21, 90);
    const MaskRun b = runMask(photo, Layout::NV12, 90);
    ASSERT_EQ(a.faces, 1);
    EXPECT_EQ(cv::countNonZero(a.uprightMask != b.uprightMask), 0);
}
