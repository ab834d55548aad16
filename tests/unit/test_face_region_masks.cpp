// The two face regions of the mask: enlarged face boxes, and each face's
// face-with-forehead polygon with its eyes cut out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "detect/FaceRegionMasks.h"

namespace {

// Inclusive row and column range set to 255 in an expected mask.
struct Box {
    int top, bottom, left, right;
};

std::vector<uint8_t> expectedMask(int W, int H, const std::vector<Box>& boxes) {
    std::vector<uint8_t> m(static_cast<size_t>(W) * H, 0);
    for (const Box& b : boxes)
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) m[static_cast<size_t>(r) * W + c] = 255;
    return m;
}

// Empty when equal, else the number of differing pixels and the first of them.
std::string maskDifference(const uint8_t* actual, const std::vector<uint8_t>& expected, int W) {
    size_t count = 0;
    std::ostringstream first;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (actual[i] == expected[i]) continue;
        if (count++ == 0)
            first << " first at row " << i / W << " col " << i % W << ": " << int(actual[i]) << " instead of "
                  << int(expected[i]);
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ;" + first.str();
}

struct RectCase {
    const char* name;
    int W, H;
    float widthFactor, heightFactor;
    std::vector<cv::Rect> rects;
    std::vector<Box> expected;
};

std::vector<RectCase> rectCases() {
    return {
        {"no rectangles", 256, 256, 1.5f, 1.5f, {}, {}},
        {"centre 120, half extent 30", 256, 256, 1.5f, 1.5f, {{100, 100, 40, 40}}, {{90, 149, 90, 149}}},
        {"41 x 1.5 truncates to 61", 256, 256, 1.5f, 1.5f, {{100, 100, 40, 41}}, {{90, 149, 90, 149}}},
        {"small box", 256, 256, 1.5f, 1.5f, {{100, 100, 3, 3}}, {{99, 102, 99, 102}}},
        {"half extent 0", 256, 256, 1.5f, 1.5f, {{100, 100, 1, 1}}, {}},
        {"last row and column stay clear", 256, 256, 1.5f, 1.5f, {{240, 240, 40, 40}}, {{230, 254, 230, 254}}},
        {"cut at the top", 256, 256, 1.5f, 1.5f, {{100, 0, 40, 40}}, {{0, 49, 90, 149}}},
        {"cut at the left", 256, 256, 1.5f, 1.5f, {{0, 100, 40, 40}}, {{90, 149, 0, 49}}},
        {"right of the mask", 256, 256, 1.5f, 1.5f, {{300, 100, 40, 40}}, {}},
        {"above the mask", 256, 256, 1.5f, 1.5f, {{100, -100, 40, 40}}, {}},
        {"negative size", 256, 256, 1.5f, 1.5f, {{100, 100, -40, -40}}, {}},
        {"overlapping boxes unite", 256, 256, 1.5f, 1.5f,
         {{100, 100, 40, 40}, {130, 120, 40, 40}, {300, 300, 10, 10}},
         {{90, 149, 90, 149}, {110, 169, 120, 179}}},
        // Widths go with W and the first factor, heights with H and the second.
        {"factors per axis", 64, 32, 1.0f, 2.0f, {{10, 10, 20, 8}}, {{6, 21, 10, 29}}},
        {"limited to W-1 and H-1", 64, 32, 1.0f, 1.0f, {{50, 20, 20, 20}}, {{20, 30, 50, 62}}},
    };
}

}  // namespace

TEST(FaceRegionMasks, RectMask) {
    constexpr size_t kGuard = 32;
    constexpr uint8_t kGarbage = 0xA5;
    for (const RectCase& c : rectCases()) {
        SCOPED_TRACE(c.name);
        const size_t pixels = static_cast<size_t>(c.W) * c.H;
        std::vector<uint8_t> buffer(pixels + kGuard, kGarbage);
        lumetra::drawFaceRectMask(c.rects, buffer.data(), c.W, c.H, c.widthFactor, c.heightFactor);
        EXPECT_EQ(maskDifference(buffer.data(), expectedMask(c.W, c.H, c.expected), c.W), "");
        for (size_t i = pixels; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGarbage) << "written past the mask";
    }
}

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kSide = 256;
constexpr uint8_t kMarker = 77;

struct Landmarks {
    SLandMarkPoint p[kLandMarkCount];
};

// A plausible upright face in frame pixels in the 68-point numbering: jaw as a
// U from (cx-r, cy) through the chin (cx, cy+r) to (cx+r, cy), brows at about
// cy-0.4r, eyes as hexagons centred at (cx -/+ 0.4r, cy-0.15r). Turned sideways,
// the face's vertical runs along x with the chin at (cx+r, cy).
Landmarks makeFace(double cx, double cy, double r, bool sideways = false) {
    const double kPi = 3.14159265358979323846;
    double dx[kLandMarkCount];
    double dy[kLandMarkCount];
    for (int i = 0; i <= 16; ++i) {
        const double t = kPi * i / 16.0;
        dx[i] = -r * std::cos(t);
        dy[i] = r * std::sin(t);
    }
    const double browY[5] = {-0.30, -0.37, -0.40, -0.38, -0.34};
    for (int j = 0; j < 5; ++j) {
        dx[17 + j] = r * (-0.9 + 0.1875 * j);
        dy[17 + j] = r * browY[j];
        dx[26 - j] = -dx[17 + j];
        dy[26 - j] = dy[17 + j];
    }
    for (int j = 0; j < 4; ++j) {
        dx[27 + j] = 0.0;
        dy[27 + j] = r * (-0.25 + 0.15 * j);
    }
    for (int j = 0; j < 5; ++j) {
        dx[31 + j] = r * (-0.2 + 0.1 * j);
        dy[31 + j] = 0.3 * r;
    }
    // Hexagon from the corner toward -x, over the top, back along the bottom.
    const double hexX[6] = {-0.18, -0.06, 0.06, 0.18, 0.06, -0.06};
    const double hexY[6] = {0.0, -0.08, -0.08, 0.0, 0.08, 0.08};
    for (int j = 0; j < 6; ++j) {
        dx[36 + j] = r * (-0.4 + hexX[j]);
        dy[36 + j] = r * (-0.15 + hexY[j]);
        dx[42 + j] = r * (0.4 + hexX[j]);
        dy[42 + j] = r * (-0.15 + hexY[j]);
    }
    for (int j = 0; j < 12; ++j) {
        const double t = kPi + 2.0 * kPi * j / 12.0;
        dx[48 + j] = 0.3 * r * std::cos(t);
        dy[48 + j] = 0.6 * r + 0.12 * r * std::sin(t);
    }
    for (int j = 0; j < 8; ++j) {
        const double t = kPi + 2.0 * kPi * j / 8.0;
        dx[60 + j] = 0.2 * r * std::cos(t);
        dy[60 + j] = 0.6 * r + 0.05 * r * std::sin(t);
    }
    Landmarks face;
    for (int k = 0; k < kLandMarkCount; ++k) {
        const double x = sideways ? cx + dy[k] : cx + dx[k];
        const double y = sideways ? cy + dx[k] : cy + dy[k];
        face.p[k] = SLandMarkPoint{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    }
    return face;
}

int drawPart(const Landmarks& face, cv::Mat& mask, int32_t rotation = 0) {
    return lumetra::drawFacePartMask(kFrameWidth, kFrameHeight, kSide, kSide, face.p, &mask, rotation);
}

struct Pixel {
    const char* what;
    int x, y;
    uint8_t value;
};

void expectPixels(const cv::Mat& mask, const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels)
        EXPECT_EQ(int(mask.at<uint8_t>(p.y, p.x)), int(p.value)) << p.what << " (" << p.x << ", " << p.y << ")";
}

// The upright face at frame (320, 240), r 150, in mask pixels (x 0.4, y 0.533):
// eyes at (104, 116) and (152, 116), brows at y 96, forehead line at y 74, chin at 208.
const Landmarks kFirstFace = makeFace(320, 240, 150);
// The same face 60 frame pixels to the right: its first eye at (128, 116).
const Landmarks kSecondFace = makeFace(380, 240, 150);

}  // namespace

// The landmark scaling, seen through faces whose 68 points all sit at one
// landmark: the face fills one pixel with 255, the eyes then that pixel with 0.
TEST(FaceRegionMasks, PartMaskScalesLandmarksTowardZero) {
    struct Case {
        SLandMarkPoint landmark;
        bool inside;
        int x, y;  // the pixel that ends 0
    };
    const Case cases[] = {
        {{300, 200}, true, 120, 106},  // 106.67 truncates
        {{639, 479}, true, 255, 255},
        {{640, 480}, true, 255, 255},  // (256, 256), limited to the last column and row
        {{-1, -1}, true, 0, 0},        // -0.4 and -0.53 truncate to 0
        {{-3, 0}, false, 0, 0},        // (-1, 0): outside, nothing cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "landmark (" << c.landmark.x << ", " << c.landmark.y << ")");
        Landmarks face;
        for (SLandMarkPoint& p : face.p) p = c.landmark;
        cv::Mat mask(kSide, kSide, CV_8UC1, cv::Scalar(255));
        EXPECT_EQ(drawPart(face, mask), 0);
        std::vector<uint8_t> expected(kSide * kSide, 255);
        if (c.inside) expected[static_cast<size_t>(c.y) * kSide + c.x] = 0;
        EXPECT_EQ(maskDifference(mask.ptr<uint8_t>(0), expected, kSide), "");
    }
}

TEST(FaceRegionMasks, PartMaskFillsFaceAndCutsEyes) {
    cv::Mat mask(kSide, kSide, CV_8UC1, cv::Scalar(kMarker));
    EXPECT_EQ(drawPart(kFirstFace, mask), 0);
    expectPixels(mask, {
                           {"first eye", 104, 116, 0},
                           {"second eye", 152, 116, 0},
                           {"between the eyes", 128, 116, 255},
                           {"cheek", 104, 160, 255},
                           {"forehead above the brows", 128, 84, 255},
                           {"above the forehead", 128, 60, kMarker},
                           {"below the chin", 128, 230, kMarker},
                           {"right of the jaw", 240, 128, kMarker},
                           {"corner", 10, 10, kMarker},
                       });
}

// Faces share the mask: a later face's eye cuts an earlier face's region, and a
// later face's region covers an earlier face's eye.
TEST(FaceRegionMasks, PartMaskLaterFaceOverEarlierFace) {
    cv::Mat mask(kSide, kSide, CV_8UC1, cv::Scalar(kMarker));
    drawPart(kFirstFace, mask);
    ASSERT_EQ(mask.at<uint8_t>(116, 128), 255);
    ASSERT_EQ(mask.at<uint8_t>(116, 152), 0);

    drawPart(kSecondFace, mask);
    expectPixels(mask, {
                           {"earlier region under the later first eye", 128, 116, 0},
                           {"earlier second eye under the later region", 152, 116, 255},
                           {"later second eye", 176, 116, 0},
                           {"outside both faces", 10, 10, kMarker},
                       });
}

// The rotation picks the forehead's axis: a face lying with its chin toward +x
// has its forehead toward -x only at 90 and 270.
TEST(FaceRegionMasks, PartMaskForeheadFollowsRotation) {
    const Landmarks sideways = makeFace(320, 240, 150, true);
    const struct {
        int32_t rotation;
        uint8_t forehead;
    } cases[] = {{0, kMarker}, {90, 255}, {180, kMarker}, {270, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rotation " << c.rotation);
        cv::Mat mask(kSide, kSide, CV_8UC1, cv::Scalar(kMarker));
        drawPart(sideways, mask, c.rotation);
        expectPixels(mask, {{"beyond the brows along -x", 95, 128, c.forehead}, {"cheek", 150, 128, 255}});
    }
}
