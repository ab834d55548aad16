// Similarity transform between shapes and the placement of feature pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "landmark/LandMarkFitter.h"
#include "landmark/ShapeModelLayout.h"

using namespace lumetra;

namespace {

using Shape = std::array<int32_t, kShapeValueCount>;

// Offsets of the 68 points from their centre; points p and p + 34 are
// opposite, so the centre of (M + c) is exactly M and no mean truncates.
// Point 17 sits on the centre.
std::array<int32_t, 2> centred(int p) {
    const int q = p % 34;
    const int32_t x = 10 * (q - 17);
    const int32_t y = 7 * ((q * 5) % 11 - 5) + 2 * (q - 17) - 21;
    return p < 34 ? std::array<int32_t, 2>{x, y} : std::array<int32_t, 2>{-x, -y};
}

// M + factor x the centred pattern.
Shape patternShape(int32_t mx, int32_t my, int32_t factor) {
    Shape s{};
    for (int p = 0; p < kLandMarkCount; ++p) {
        s[2 * p] = mx + factor * centred(p)[0];
        s[2 * p + 1] = my + factor * centred(p)[1];
    }
    return s;
}

struct Transform {
    float T[4];
    float scale;
};

Transform transform(const Shape& current, const Shape& mean) {
    Transform t{};
    calcSimilarityTransform(current.data(), mean.data(), t.T, &t.scale);
    return t;
}

// 256 x 100 planes whose sample is the column, or the row.
struct GradientPlanes {
    static constexpr int32_t kWidth = 256, kHeight = 100;
    std::vector<uint8_t> columns, rows;
    GradientPlanes() : columns(kWidth * kHeight), rows(kWidth * kHeight) {
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) {
                columns[r * kWidth + c] = static_cast<uint8_t>(c);
                rows[r * kWidth + c] = static_cast<uint8_t>(r);
            }
    }
};

struct Pixel {
    int32_t column, row;
};

// Where feature 0, anchored at landmark `anchor` with offset (dx, dy), is read.
Pixel sampledAt(const Shape& shape, int anchor, int32_t dx, int32_t dy, const Transform& t,
                const std::array<int32_t, 4>& box) {
    static const GradientPlanes planes;
    std::vector<int32_t> anchors(kFeaturesPerStage, 0), offsets(2 * kFeaturesPerStage, 0);
    anchors[0] = anchor;
    offsets[0] = dx;
    offsets[1] = dy;
    int32_t byColumn[kFeaturesPerStage], byRow[kFeaturesPerStage];
    samplePixelFeatures(planes.columns.data(), GradientPlanes::kWidth, GradientPlanes::kHeight, box.data(),
                        anchors.data(), offsets.data(), t.T, shape.data(), t.scale, 0, byColumn);
    samplePixelFeatures(planes.rows.data(), GradientPlanes::kWidth, GradientPlanes::kHeight, box.data(),
                        anchors.data(), offsets.data(), t.T, shape.data(), t.scale, 0, byRow);
    return {byColumn[0], byRow[0]};
}

// Box of 256 x 256 pixels at the origin: 16 shape units per pixel.
constexpr std::array<int32_t, 4> kBox256{0, 0, 256, 256};

}  // namespace

TEST(SimilarityTransform, IdentityDoubledAndCollapsedShapes) {
    const Shape mean = patternShape(2000, 1200, 1);
    Shape collapsed{};
    for (int p = 0; p < kLandMarkCount; ++p) {
        collapsed[2 * p] = 2000;
        collapsed[2 * p + 1] = 992;
    }
    struct Case {
        const char* name;
        Shape current;
        std::array<float, 4> T;
        float scale;
    };
    const Case cases[] = {
        {"current equals mean", mean, {1, 0, 0, 1}, 1},
        {"current twice the mean, moved", patternShape(1600, 800, 2), {2, 0, 0, 2}, 0.5f},
        {"all points equal: n and s^2 become 1", collapsed, {0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transform t = transform(c.current, mean);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t.T[i], c.T[i]) << "T" << i;
        EXPECT_EQ(t.scale, c.scale);
    }
}

TEST(SimilarityTransform, TurnedShapeGivesExactFloats) {
    // A sheared, turned shape: s^2 = fma(a, a, b*b); a*a + b*b rounded twice
    // would give s^2 one ulp higher and T0 0x1.e59166p-1, scale 0x1.08be38p+0.
    Shape mean{}, current{};
    const int k = -40, m = -39;
    for (int p = 0; p < kLandMarkCount; ++p) {
        mean[2 * p] = 32 * p;
        mean[2 * p + 1] = 1000 + 16 * p;
        current[2 * p] = mean[2 * p] + k * ((p * 7) % 5 - 2) + (m * p) / 8;
        current[2 * p + 1] = mean[2 * p + 1] + m * ((p * 3) % 4) - (k * p) / 8;
    }
    const Transform t = transform(current, mean);
    EXPECT_EQ(t.T[0], 0x1.e5916ap-1f);
    EXPECT_EQ(t.T[1], -0x1.828f1p-3f);
    EXPECT_EQ(t.T[2], 0x1.828f1p-3f);
    EXPECT_EQ(t.T[3], 0x1.e5916ap-1f);
    EXPECT_EQ(t.scale, 0x1.08be36p+0f);
}

TEST(FeatureSampling, OffsetPassesThroughTAndTheScale) {
    const Shape mean = patternShape(2000, 1200, 1);
    const int anchor = 17;  // on the centre of every pattern shape
    {
        SCOPED_TRACE("identity: the offset in box units");
        const Transform t = transform(mean, mean);
        const Pixel right = sampledAt(mean, anchor, 100, 0, t, kBox256);  // 125 + 6.25
        EXPECT_EQ(right.column, 131);
        EXPECT_EQ(right.row, 75);
        const Pixel up = sampledAt(mean, anchor, 0, -160, t, kBox256);  // 10 rows up
        EXPECT_EQ(up.column, 125);
        EXPECT_EQ(up.row, 65);
    }
    {
        SCOPED_TRACE("doubled shape: the offset lands four times as far (400 units, not 200)");
        const Shape doubled = patternShape(1600, 800, 2);
        const Transform t = transform(doubled, mean);
        EXPECT_EQ(sampledAt(doubled, anchor, 100, 0, t, kBox256).column, 125);  // (1600 + 400) / 16
        EXPECT_EQ(sampledAt(doubled, anchor, 0, 32, t, kBox256).row, 58);       // (800 + 128) / 16
    }
    {
        SCOPED_TRACE("collapsed shape: T is zero, the feature sits on its anchor");
        Shape collapsed{};
        for (int p = 0; p < kLandMarkCount; ++p) {
            collapsed[2 * p] = 2000;
            collapsed[2 * p + 1] = 992;
        }
        const Transform t = transform(collapsed, mean);
        const Pixel at = sampledAt(collapsed, 5, 700, -300, t, kBox256);
        EXPECT_EQ(at.column, 125);
        EXPECT_EQ(at.row, 62);
    }
}

TEST(FeatureSampling, RoundsHalfUpAndClampsToThePlane) {
    // The anchor itself (zero offset) at a chosen spot; 16 units per pixel.
    const Transform identity{{1, 0, 0, 1}, 1};
    struct Case {
        const char* name;
        int32_t x, y;
        std::array<int32_t, 4> box;
        int32_t column, row;
    };
    const Case cases[] = {
        {"inside", 1600, 800, kBox256, 100, 50},
        {"10.5 reads 11", 168, 168, kBox256, 11, 11},
        {"10.4375 reads 10", 167, 167, kBox256, 10, 10},
        {"-0.6875 + 0.5 truncates to 0", -11, 16, kBox256, 0, 1},
        {"box corner moves the point", 160, 160, {20, 30, 256, 256}, 30, 40},
        {"left of the plane", -5000, 320, kBox256, 0, 20},
        {"right of the plane", 10000, 320, kBox256, 255, 20},
        {"256 rounds past the last column", 4088, 320, kBox256, 255, 20},
        {"above the plane", 320, -3000, kBox256, 20, 0},
        {"below the plane: height - 1, not width - 1", 320, 3000, kBox256, 20, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape{};
        shape[0] = c.x;
        shape[1] = c.y;
        const Pixel at = sampledAt(shape, 0, 0, 0, identity, c.box);
        EXPECT_EQ(at.column, c.column);
        EXPECT_EQ(at.row, c.row);
    }
}

TEST(FeatureSampling, OffsetSumsAndPixelPositionAreFused) {
    Shape shape{};
    {
        // fma(T0, dx, T1*dy) = 348.4999...; T0*dx + T1*dy rounded twice would read 149.
        SCOPED_TRACE("offset sum");
        shape[0] = -200;
        const Transform t{{0x1.6d2d1cp+0f, -0x1.3fd0bp-5f, 0, 0}, 1};
        EXPECT_EQ(sampledAt(shape, 0, 239, -194, t, {0, 0, 4096, 4096}).column, 148);
    }
    {
        // fma(39929, 439/4096, -4179) = 100.49976; product then sum would read 101.
        SCOPED_TRACE("pixel position");
        shape[0] = 39929;
        const Transform zero{{0, 0, 0, 0}, 1};
        EXPECT_EQ(sampledAt(shape, 0, 0, 0, zero, {-4179, 0, 439, 256}).column, 100);
    }
}

TEST(FeatureSampling, FillsFiveHundredValuesInFeatureOrder) {
    // Anchors, offsets and the shape spread far past the plane on every side.
    std::vector<uint8_t> plane(64 * 48);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<uint8_t>(i * 37 + 11);
    Shape shape{};
    for (int k = 0; k < kShapeValueCount; ++k) shape[k] = (k * 977) % 9000 - 3000;
    std::vector<int32_t> anchors(kFeaturesPerStage), offsets(2 * kFeaturesPerStage);
    for (int i = 0; i < kFeaturesPerStage; ++i) {
        anchors[i] = (i * 13) % kLandMarkCount;
        offsets[2 * i] = (i * 101) % 1507 - 742;
        offsets[2 * i + 1] = (i * 211) % 1507 - 742;
    }
    const float T[4] = {0.8f, -0.3f, 0.3f, 0.8f};
    const int32_t box[4] = {-10, 5, 70, 60};
    std::vector<int32_t> features(kFeaturesPerStage + 1, -1);
    samplePixelFeatures(plane.data(), 64, 48, box, anchors.data(), offsets.data(), T, shape.data(), 0.0f, 0,
                        features.data());
    for (int i = 0; i < kFeaturesPerStage; ++i) {
        ASSERT_GE(features[i], 0) << i;
        ASSERT_LE(features[i], 255) << i;
    }
    EXPECT_EQ(features[kFeaturesPerStage], -1);  // nothing past the 500th
    // Scale 0 counts as 1: the same call with scale 1 reads the same pixels.
    std::vector<int32_t> again(kFeaturesPerStage);
    samplePixelFeatures(plane.data(), 64, 48, box, anchors.data(), offsets.data(), T, shape.data(), 1.0f, 0,
                        again.data());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), features.begin()));
}
