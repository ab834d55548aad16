// Facial-part point lists from 68 landmarks: contents, forehead points, the
// polygon fill and its coordinate limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "landmark/FaceParts.h"

using lumetra::SFaceParts;

namespace {

using PointList = std::vector<cv::Point>;

// Every landmark distinct and recognisable from its index.
struct Landmarks {
    SLandMarkPoint p[kLandMarkCount];
    explicit Landmarks(int salt = 0) {
        // Landmark 8, for example, is (1056, 2088). The salt 3 used below is no multiple of 7 or
        // 11, so no coordinate of the salted set equals one of the unsalted set, and a stale point
        // cannot pass for a new one.
        for (int k = 0; k < kLandMarkCount; ++k) p[k] = SLandMarkPoint{1000 + 7 * k + salt, 2000 + 11 * k + salt};
    }
};

// Indices are not checked; each must be below kLandMarkCount. Their order is kept, since the lists
// are compared as ordered polygons.
PointList pointsOf(const SLandMarkPoint* p, const std::vector<int>& indices) {
    PointList out;
    for (int k : indices) out.emplace_back(p[k].x, p[k].y);
    return out;
}

// Both ends are included, so range(0, 16) has 17 entries.
std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int k = first; k <= last; ++k) out.push_back(k);
    return out;
}

// Pointers to members let one loop visit the lists of any record. The order matters: the size
// table in the building test is matched to it by position.
std::vector<PointList SFaceParts::*> allLists() {
    return {&SFaceParts::jaw,        &SFaceParts::mouth,      &SFaceParts::nose,
            &SFaceParts::secondEye,  &SFaceParts::firstEye,   &SFaceParts::secondBrow,
            &SFaceParts::firstBrow,  &SFaceParts::faceOutline, &SFaceParts::faceWithForehead};
}

// A record whose lists hold marker points, some longer and some shorter than built.
void fillWithMarkers(SFaceParts& parts) {
    // Lengths alternate between 1 and 40. Built lists hold 5 to 23 points, so each starts either
    // too short or too long, and a build that appended or overwrote in place would leave markers
    // behind.
    size_t length = 1;
    for (auto member : allLists()) {
        parts.*member = PointList(length, cv::Point(-77, -77));
        length = length == 1 ? 40 : 1;
    }
}

struct ListCase {
    const char* name;
    PointList SFaceParts::*member;
    std::vector<int> indices;
};

// faceWithForehead is absent here because its last two points are calculated rather than copied
// from landmarks.
std::vector<ListCase> listCases() {
    // The outline follows the jaw from 0 to 16, then returns over the brows from 26 down to 17,
    // leaving out 20 to 23. That makes 17 + 6 = 23 points.
    std::vector<int> outline = range(0, 16);
    for (int k : {26, 25, 24, 19, 18, 17}) outline.push_back(k);
    return {
        {"jaw", &SFaceParts::jaw, range(0, 16)},
        {"mouth", &SFaceParts::mouth, range(48, 60)},
        {"nose", &SFaceParts::nose, range(27, 34)},
        {"secondEye", &SFaceParts::secondEye, range(42, 47)},
        {"firstEye", &SFaceParts::firstEye, range(36, 41)},
        {"secondBrow", &SFaceParts::secondBrow, range(22, 26)},
        {"firstBrow", &SFaceParts::firstBrow, range(17, 21)},
        {"faceOutline", &SFaceParts::faceOutline, outline},
    };
}

}  // namespace

// Built twice over lists of other lengths: each list holds exactly its points
// from the latest landmarks.
TEST(FaceParts, ListsHoldTheirLandmarksAfterBuildingTwice) {
    SFaceParts parts;
    fillWithMarkers(parts);
    const Landmarks first(0);
    const Landmarks second(3);
    ASSERT_EQ(lumetra::buildFaceParts(first.p, &parts, 0), 0);
    ASSERT_EQ(lumetra::buildFaceParts(second.p, &parts, 0), 0);

    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parts.*c.member, pointsOf(second.p, c.indices));
    }
    // 17 jaw points plus two calculated forehead points. Just the jaw part is compared here; the
    // forehead has its own test.
    ASSERT_EQ(parts.faceWithForehead.size(), 19u);
    EXPECT_EQ(PointList(parts.faceWithForehead.begin(), parts.faceWithForehead.begin() + 17),
              pointsOf(second.p, range(0, 16)));

    // Sizes in the order of allLists.
    const std::vector<size_t> counts = {17, 13, 8, 6, 6, 5, 5, 23, 19};
    const auto lists = allLists();
    for (size_t i = 0; i < lists.size(); ++i) EXPECT_EQ((parts.*lists[i]).size(), counts[i]) << "list " << i;
}

TEST(FaceParts, NullPointersChangeNothing) {
    SFaceParts parts;
    fillWithMarkers(parts);
    SFaceParts before = parts;
    const Landmarks marks;

    // Each pointer is null in turn while the other is valid. Both calls must return 1 and leave
    // the marker lists as they were.
    EXPECT_EQ(lumetra::buildFaceParts(nullptr, &parts, 0), 1);
    EXPECT_EQ(lumetra::buildFaceParts(marks.p, nullptr, 0), 1);
    for (auto member : allLists()) EXPECT_EQ(parts.*member, before.*member);
}

// initFaceParts keeps its own copy and rotation and builds from them.
TEST(FaceParts, InitStoresLandmarksAndRotationAndBuilds) {
    SFaceParts parts;
    lumetra::clearFaceParts(&parts);
    Landmarks marks;
    ASSERT_EQ(lumetra::initFaceParts(&parts, marks.p, 270), 0);
    EXPECT_EQ(parts.rotation, 270);
    for (int k = 0; k < kLandMarkCount; ++k) {
        EXPECT_EQ(parts.landmarks[k].x, marks.p[k].x);
        EXPECT_EQ(parts.landmarks[k].y, marks.p[k].y);
    }
    EXPECT_EQ(parts.jaw, pointsOf(marks.p, range(0, 16)));

    // The forehead follows the stored rotation (the 90/270 branch):
    // A = (1168 + (1056 - 1168) / -5, (2176 + 2286) / 2), B = (1133 + (1056 - 1133) / -5, (2000 + 2187) / 2).
    ASSERT_EQ(parts.faceWithForehead.size(), 19u);
    // Integer division drops the fractions: 112 / 5 gives 22 and 77 / 5 gives 15, while 4187 / 2
    // gives 2093.
    EXPECT_EQ(parts.faceWithForehead[17], cv::Point(1190, 2231));
    EXPECT_EQ(parts.faceWithForehead[18], cv::Point(1148, 2093));
}

TEST(FaceParts, ClearEmptiesListsAndReleaseFreesThem) {
    SFaceParts parts;
    const Landmarks marks;
    lumetra::initFaceParts(&parts, marks.p, 0);

    lumetra::clearFaceParts(&parts);
    for (auto member : allLists()) {
        EXPECT_TRUE((parts.*member).empty());
        EXPECT_GT((parts.*member).capacity(), 0u);  // cleared, not freed
    }
    EXPECT_EQ(parts.rotation, 0);
    // Clearing leaves the stored landmarks in place; the last one stands for them.
    EXPECT_EQ(parts.landmarks[67].x, marks.p[67].x);

    // The lists are filled again so that release has storage to give back. Capacity 0 is what
    // separates freeing from mere clearing.
    lumetra::initFaceParts(&parts, marks.p, 0);
    lumetra::releaseFaceParts(&parts);
    for (auto member : allLists()) EXPECT_EQ((parts.*member).capacity(), 0u);
}

namespace {

// One face reduced to the landmarks that decide the forehead, with the two points expected after
// the jaw: a comes from p16, p24 and p26, b from p0, p17 and p19, and both use the chin p8.
struct ForeheadCase {
    const char* name;
    int32_t rotation;
    // p0, p8, p16, p17, p19, p24, p26
    SLandMarkPoint p0, p8, p16, p17, p19, p24, p26;
    cv::Point a;
    cv::Point b;
};

// Exchanging x and y mirrors the face on the diagonal, so its vertical runs along x. Distances do
// not change, which is why the expected (211, 36) simply becomes (36, 211) at 90 and 270.
SLandMarkPoint swapped(SLandMarkPoint p) { return SLandMarkPoint{p.y, p.x}; }

std::vector<ForeheadCase> foreheadCases() {
    // Point a is halfway between p16 and p26 in x, (216 + 206) / 2 = 211, and above brow point p24
    // by a fifth of its distance to the chin: 68 + (230 - 68) / -5 = 68 - 32 = 36.
    const ForeheadCase upright{"upright at 0",    0,          {40, 100},  {128, 230}, {216, 100}, {50, 80},
                               {85, 68},          {171, 68},  {206, 80},  {211, 36},  {45, 36}};
    auto turned = [&](const char* name, int32_t rotation, cv::Point a, cv::Point b) {
        return ForeheadCase{name,
                            rotation,
                            swapped(upright.p0),
                            swapped(upright.p8),
                            swapped(upright.p16),
                            swapped(upright.p17),
                            swapped(upright.p19),
                            swapped(upright.p24),
                            swapped(upright.p26),
                            a,
                            b};
    };
    // At 45 and -90 the upright formula meets swapped points: x is (100 + 80) / 2 = 90, and y is
    // 171 + (128 - 171) / -5 = 179 for a, 85 + (128 - 85) / -5 = 77 for b. So -90 is not treated
    // as 270.
    return {
        upright,
        turned("turned at 90", 90, {36, 211}, {36, 45}),
        turned("turned at 270", 270, {36, 211}, {36, 45}),
        // Not a frame rotation: the 0/180 branch on the turned face.
        turned("turned at 45", 45, {90, 179}, {90, 77}),
        turned("turned at -90", -90, {90, 179}, {90, 77}),
        {"upside down at 180", 180, {216, 156}, {128, 26}, {40, 156}, {206, 176}, {171, 188}, {85, 188}, {50, 176},
         {45, 220}, {211, 220}},
        // 163 / -5 truncates to -32, not -33; an odd sum halves toward zero.
        {"chin 163 below brows", 0, {40, 100}, {128, 213}, {217, 100}, {50, 80}, {85, 50}, {171, 50}, {206, 80},
         {211, 18}, {45, 18}},
        // Brows at y = 10, chin at 120: 10 - 22 = -12 becomes 0; a negative x too.
        {"forehead above the mask", 0, {-30, 60}, {128, 120}, {216, 60}, {-20, 40}, {85, 10}, {171, 10}, {206, 40},
         {211, 0}, {0, 0}},
        {"forehead left of the mask", 90, {60, 40}, {120, 128}, {60, 216}, {40, 50}, {10, 85}, {10, 171},
         {40, 206}, {0, 211}, {0, 45}},
    };
}

}  // namespace

TEST(FaceParts, ForeheadPoints) {
    for (const ForeheadCase& c : foreheadCases()) {
        SCOPED_TRACE(c.name);
        // Landmarks not replaced below keep their values of 1000 and more, so using a wrong index
        // gives a point far from the expected one.
        Landmarks marks;
        marks.p[0] = c.p0;
        marks.p[8] = c.p8;
        marks.p[16] = c.p16;
        marks.p[17] = c.p17;
        marks.p[19] = c.p19;
        marks.p[24] = c.p24;
        marks.p[26] = c.p26;
        // Starting with three markers shows that the outline replaces the list's contents instead
        // of adding to them.
        PointList list(3, cv::Point(-77, -77));
        ASSERT_EQ(lumetra::buildForeheadOutline(marks.p, &list, c.rotation), 0);

        // Taken after the replacements, because 0, 8 and 16 belong to the jaw as well.
        PointList expected = pointsOf(marks.p, range(0, 16));
        expected.push_back(c.a);
        expected.push_back(c.b);
        EXPECT_EQ(list, expected);
    }
}

namespace {

constexpr int kSide = 256;
constexpr uint8_t kBackground = 77;

// The background 77 differs from both fill values, 0 and 255, so an untouched pixel cannot be
// mistaken for a filled or a cut one.
cv::Mat backgroundMask() { return cv::Mat(kSide, kSide, CV_8UC1, cv::Scalar(kBackground)); }

}  // namespace

// Coordinates past the last column or row are lowered in the list itself;
// negative ones stay; the other lists are not touched.
TEST(FaceParts, FillLimitsTheListToTheMask) {
    SFaceParts parts;
    const Landmarks marks;
    lumetra::initFaceParts(&parts, marks.p, 0);
    const SFaceParts before = parts;

    // Covers one or both coordinates too large, the last valid position (255, 255), 256 as the
    // first invalid one, and negatives alone or beside a value that is too large.
    parts.firstEye = {{256, 300}, {-4, 10}, {255, 255}, {300, -5}, {100, 256}};
    cv::Mat mask = backgroundMask();
    EXPECT_EQ(lumetra::fillFacePart(&parts, &parts.firstEye, kSide, kSide, &mask, 255), 0);
    EXPECT_EQ(parts.firstEye, (PointList{{255, 255}, {-4, 10}, {255, 255}, {255, -5}, {100, 255}}));
    for (auto member : allLists()) {
        if (member == &SFaceParts::firstEye) continue;
        EXPECT_EQ(parts.*member, before.*member);
    }
}

// The fill uses the limited points: (300,10),(10,300) become (255,10),(10,255),
// so a pixel below the first hypotenuse but beyond the second stays background.
TEST(FaceParts, FillUsesTheLimitedPolygon) {
    SFaceParts parts;
    lumetra::clearFaceParts(&parts);
    parts.jaw = {{10, 10}, {300, 10}, {10, 300}};
    cv::Mat mask = backgroundMask();
    lumetra::fillFacePart(&parts, &parts.jaw, kSide, kSide, &mask, 255);
    // at() takes the row first, so this is x 200, y 60. The unlimited edge would run along x + y =
    // 310 and take in the next pixel too, at 300; the limited edge runs along 265.
    EXPECT_EQ(mask.at<uint8_t>(60, 200), 255);  // x + y = 260 < 265
    EXPECT_EQ(mask.at<uint8_t>(100, 200), kBackground);  // x + y = 300
    EXPECT_EQ(mask.at<uint8_t>(5, 5), kBackground);
}

// A large triangle of 255, then a smaller one inside it of 0.
TEST(FaceParts, FillValues) {
    SFaceParts parts;
    lumetra::clearFaceParts(&parts);
    parts.faceWithForehead = {{20, 20}, {230, 20}, {20, 230}};
    parts.secondEye = {{40, 40}, {100, 40}, {40, 100}};
    cv::Mat mask = backgroundMask();
    lumetra::fillFacePart(&parts, &parts.faceWithForehead, kSide, kSide, &mask, 255);
    // The cut has to follow the large fill, which would otherwise paint over it.
    lumetra::fillFacePart(&parts, &parts.secondEye, kSide, kSide, &mask, 0);

    struct Pixel {
        int x, y;
        uint8_t value;
    };
    // The edges run along x + y = 250 for the large triangle and 140 for the small one. So (50,
    // 50) is cut, (120, 60) with 180 lies between the two edges, and (250, 30) with 280 is outside
    // both.
    const Pixel pixels[] = {
        {50, 50, 0},  {150, 30, 255}, {30, 150, 255}, {120, 60, 255},
        {200, 200, kBackground}, {10, 10, kBackground}, {250, 30, kBackground},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(mask.at<uint8_t>(p.y, p.x), p.value) << "pixel (" << p.x << ", " << p.y << ")";
}

// An empty list fills nothing; a list longer than 68 points is filled whole.
TEST(FaceParts, FillListsOutsideTheLandmarkCount) {
    SFaceParts parts;
    lumetra::clearFaceParts(&parts);
    cv::Mat mask = backgroundMask();
    // An empty list counts as success, not as an error.
    EXPECT_EQ(lumetra::fillFacePart(&parts, &parts.nose, kSide, kSide, &mask, 255), 0);
    EXPECT_EQ(cv::countNonZero(mask != kBackground), 0);

    // A 100-gon circle: its first 68 points alone would leave out the arc past 245 degrees.
    const double kPi = 3.14159265358979323846;
    // Radius 100 around 128 spans 28 to 228, inside the mask, so no point is lowered and the shape
    // stays a circle.
    for (int i = 0; i < 100; ++i) {
        const double t = 2.0 * kPi * i / 100.0;
        parts.mouth.emplace_back(128 + static_cast<int>(std::lround(100.0 * std::cos(t))),
                                 128 + static_cast<int>(std::lround(100.0 * std::sin(t))));
    }
    EXPECT_EQ(lumetra::fillFacePart(&parts, &parts.mouth, kSide, kSide, &mask, 255), 0);
    // The first 68 points end near 241 degrees, and the chord closing them back to 0 degrees
    // passes about 51 from the centre in this direction. A pixel at radius 80 lies beyond that
    // chord but within the full circle.
    const double t = 300.0 * kPi / 180.0;
    const int x = 128 + static_cast<int>(80.0 * std::cos(t));
    const int y = 128 + static_cast<int>(80.0 * std::sin(t));
    EXPECT_EQ(mask.at<uint8_t>(y, x), 255);
    EXPECT_EQ(mask.at<uint8_t>(128, 128), 255);
    EXPECT_EQ(mask.at<uint8_t>(5, 5), kBackground);
}
