// Facial-part polygons reaching far above the mask: clipped at a far row
// before the fill, so the fill does not step through billions of rows, with
// the mask's own rows drawn as before.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "landmark/FaceParts.h"
#include "landmark/PolygonClip.h"

using namespace lumetra;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

}  // namespace

TEST(FarPolygonFill, ClipKeepsThePartAtOrBelowTheRow) {
    struct Case {
        const char* name;
        std::vector<cv::Point> polygon;
        int32_t row;
        std::vector<cv::Point> expected;
    };
    const Case cases[] = {
        {"apex cut off", {{0, 10}, {20, 10}, {10, -10}}, 0, {{5, 0}, {0, 10}, {20, 10}, {15, 0}}},
        {"all below", {{0, 10}, {20, 10}, {10, 0}}, 0, {{0, 10}, {20, 10}, {10, 0}}},
        {"all above", {{0, -10}, {20, -10}, {10, -1}}, 0, {}},
        // Crossings at x 0.003 and 199.997 round to the jaw ends.
        {"far apex", {{0, 100}, {100, kMin}, {200, 100}}, -65536, {{0, 100}, {0, -65536}, {200, -65536}, {200, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cv::Point> out{{7, 7}};
        clipPolygonBelowRow(c.polygon, c.row, &out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(FarPolygonFill, PolygonFarAboveFillsTheMaskAsWhenNear) {
    // Upright sides: the rows inside the mask do not depend on how far up the top lies.
    std::vector<cv::Point> far{{10, 200}, {10, kMin}, {200, kMin}, {200, 200}};
    cv::Mat mask(256, 256, CV_8UC1, cv::Scalar(0));
    ASSERT_EQ(fillFacePart(nullptr, &far, 256, 256, &mask, 255), 0);
    EXPECT_EQ(far, (std::vector<cv::Point>{{10, 200}, {10, kMin}, {200, kMin}, {200, 200}}));  // list kept

    const std::vector<cv::Point> near{{10, 200}, {10, -1}, {200, -1}, {200, 200}};
    cv::Mat expected(256, 256, CV_8UC1, cv::Scalar(0));
    const cv::Point* contour = near.data();
    const int n = 4;
    cv::fillPoly(expected, &contour, &n, 1, cv::Scalar(255), cv::LINE_8, 0, cv::Point(0, 0));
    EXPECT_EQ(cv::countNonZero(mask != expected), 0);
    EXPECT_EQ(mask.at<uint8_t>(0, 10), 255);
    EXPECT_EQ(mask.at<uint8_t>(200, 201), 0);
}
