// Fitting landmarks: the tree walk, stages, mapping and smoothing on a small
// crafted model, the slot handling of LandMarkDetect, and the real model on
// the astronaut photo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "common/UtilsImage.h"
#include "landmark/LandMarkFitter.h"
#include "landmark/QRXLandMarkDetect.h"
#include "landmark/ShapeModelLayout.h"
#include "support/TestFrames.h"

using namespace lumetra;

namespace {

// A model whose every value is known. Four stages are stored so that a fit
// running past the third would read real (and decisive) trees.
struct CraftedModel {
    static constexpr int kTrees = 4 * kTreesPerStage;
    std::vector<int32_t> mean, splitA, splitB, leaves, anchors, offsets;
    std::vector<float> thresholds;

    // Every feature on landmark 0, so all features are equal and every walk
    // ends in leaf 15; all leaves add nothing.
    CraftedModel()
        : mean(kShapeValueCount),
          splitA(kTrees * kSplitsPerTree, 0),
          splitB(kTrees * kSplitsPerTree, 1),
          leaves(size_t{kTrees} * kLeavesPerTree * kShapeValueCount, 0),
          anchors(kTrees, 0),
          offsets(2 * kTrees, 0),
          thresholds(kTrees * kSplitsPerTree, 0.5f) {
        // Landmark p at (32p, 1024 + 16p): whole pixels in the 256-pixel box.
        for (int p = 0; p < kLandMarkCount; ++p) {
            mean[2 * p] = 32 * p;
            mean[2 * p + 1] = 1024 + 16 * p;
        }
    }

    SLandMarkModel model() const {
        return {mean.data(),   splitA.data(), splitB.data(), thresholds.data(),
                leaves.data(), anchors.data(), offsets.data()};
    }
    int32_t* leaf(int tree, int l) { return &leaves[(static_cast<size_t>(tree) * kLeavesPerTree + l) * kShapeValueCount]; }
    void setNodes(int tree, int a, int b, float threshold) {
        for (int n = 0; n < kSplitsPerTree; ++n) setNode(tree, n, a, b, threshold);
    }
    void setNode(int tree, int n, int a, int b, float threshold) {
        splitA[tree * kSplitsPerTree + n] = a;
        splitB[tree * kSplitsPerTree + n] = b;
        thresholds[tree * kSplitsPerTree + n] = threshold;
    }
    // Every leaf l of `tree` moves the whole shape down by (l + 1) x `pixels`
    // (in the 256-pixel box): the similarity transform does not change.
    void leavesMoveDown(int tree, int pixels) {
        for (int l = 0; l < kLeavesPerTree; ++l)
            for (int p = 0; p < kLandMarkCount; ++p) leaf(tree, l)[2 * p + 1] = 16 * pixels * (l + 1);
    }
    // Feature i of stage s on landmark `anchor` at offset (dx, dy).
    void setFeature(int s, int i, int anchor, int32_t dx, int32_t dy) {
        anchors[s * kFeaturesPerStage + i] = anchor;
        offsets[2 * (s * kFeaturesPerStage + i)] = dx;
        offsets[2 * (s * kFeaturesPerStage + i) + 1] = dy;
    }
};

// A 256 x 256 plane whose sample is the column, and a slot whose box is
// 256 x 256 pixels at the origin (233 enlarged is 256): 16 shape units a pixel.
class CraftedFit : public ::testing::Test {
protected:
    CraftedFit() : plane(256 * 256) {
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) plane[r * 256 + c] = static_cast<uint8_t>(c);
        image = SUtilsImage{};
        image.format = kImageLuma;
        image.width = image.height = 256;
        image.plane[0] = plane.data();
        image.stride[0] = 256;
        view = SLandMarkImageView{&image, 256, 256, 0};
        std::memset(&slot, 0, sizeof(slot));
        slot.smallFaceArea = SUtilsRect{0, 0, 256, 233};
    }
    int fit() { return fitFaceLandMark(view, slot, crafted.model()); }
    // The fitted y of landmark 0, in pixels below its mean-shape row 64.
    int32_t movedDown() const { return slot.smallLandMarks[0].y - 64; }

    std::vector<uint8_t> plane;
    SUtilsImage image;
    SLandMarkImageView view;
    tagGkFaceStateT slot;
    CraftedModel crafted;
};

}  // namespace

TEST_F(CraftedFit, SplitGoesLeftOnlyWhenStrictlyGreater) {
    // Stage-0 features 0 and 1 read columns 100 and 90: difference 10 (or -10).
    crafted.setFeature(0, 0, 0, 1600, 0);
    crafted.setFeature(0, 1, 0, 1440, 0);
    crafted.leavesMoveDown(0, 1);  // leaf l of tree 0 moves the shape l + 1 pixels
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Override {
        int node;
        float threshold;
    };
    struct Case {
        const char* name;
        int a, b;
        float threshold;                // on all 15 nodes of tree 0 ...
        std::vector<Override> changed;  // ... but these
        int leaf;
    };
    const Case cases[] = {
        {"difference equal to threshold goes right", 0, 1, 10.0f, {}, 15},
        {"difference greater goes left", 0, 1, 9.5f, {}, 0},
        {"difference smaller goes right", 0, 1, 10.5f, {}, 15},
        {"NaN threshold goes right", 0, 1, nan, {}, 15},
        {"negative difference equal goes right", 1, 0, -10.0f, {}, 15},
        {"negative difference greater goes left", 1, 0, -10.5f, {}, 0},
        // 0 -left-> 1 -right-> 4 -right-> 10 -left-> 21: leaf 6
        {"mixed path", 0, 1, 10.0f, {{0, 9.999f}, {4, 10.5f}, {10, 9.0f}}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crafted.setNodes(0, c.a, c.b, c.threshold);
        for (const Override& o : c.changed) crafted.setNode(0, o.node, c.a, c.b, o.threshold);
        slot.hasLandMarks = 0;
        ASSERT_EQ(fit(), 0);
        EXPECT_EQ(movedDown(), c.leaf + 1);
    }
}

TEST_F(CraftedFit, LeafDeltasAddPerValueOverExactlyThreeStages) {
    // Default walks end in leaf 15. Tree 7 adds its own amount to each value,
    // tree 1499 (last of stage 2) one pixel to all; trees of stage 3 add much.
    for (int k = 0; k < kShapeValueCount; ++k) {
        crafted.leaf(7, 15)[k] = 16 * (k % 9);
        crafted.leaf(1499, 15)[k] = 16;
    }
    for (int tree = 1500; tree < CraftedModel::kTrees; ++tree)
        for (int l = 0; l < kLeavesPerTree; ++l)
            for (int k = 0; k < kShapeValueCount; ++k) crafted.leaf(tree, l)[k] = 1600;
    ASSERT_EQ(fit(), 0);
    for (int p = 0; p < kLandMarkCount; ++p) {
        EXPECT_EQ(slot.smallLandMarks[p].x, 2 * p + (2 * p) % 9 + 1) << p;
        EXPECT_EQ(slot.smallLandMarks[p].y, 64 + p + (2 * p + 1) % 9 + 1) << p;
    }
}

TEST_F(CraftedFit, FeaturesAreSampledOncePerStage) {
    // Features 2 and 3 sit on landmarks 1 and 0 (columns 2 and 0). Every leaf
    // of tree 0 moves landmark 1 right by 40 pixels, which makes their
    // difference 42. Trees 1 and 500 compare it with 20.
    crafted.setFeature(0, 2, 1, 0, 0);
    crafted.setFeature(0, 3, 0, 0, 0);
    crafted.setFeature(1, 2, 1, 0, 0);
    crafted.setFeature(1, 3, 0, 0, 0);
    for (int l = 0; l < kLeavesPerTree; ++l) crafted.leaf(0, l)[2] = 16 * 40;
    crafted.setNodes(1, 2, 3, 20.0f);
    crafted.setNodes(500, 2, 3, 20.0f);
    for (int p = 0; p < kLandMarkCount; ++p) {
        crafted.leaf(1, 15)[2 * p + 1] = 16 * 1;  // stale difference 2: right
        crafted.leaf(1, 0)[2 * p + 1] = 16 * 2;   // resampled 42: left
        crafted.leaf(500, 15)[2 * p + 1] = 16 * 4;
        crafted.leaf(500, 0)[2 * p + 1] = 16 * 8;
    }
    ASSERT_EQ(fit(), 0);
    EXPECT_EQ(slot.smallLandMarks[1].x, 42);
    // Tree 1 still saw the stage's first sampling; stage 1 sampled anew.
    EXPECT_EQ(movedDown(), 1 + 8);
}

TEST_F(CraftedFit, MapsTheShapeIntoTheEnlargedBox) {
    struct Case {
        const char* name;
        SUtilsRect rect;
        int32_t x, y;  // shape point (landmark 67)
        int32_t mappedX, mappedY;
    };
    const Case cases[] = {
        {"height 9 stays 9", {0, 0, 100, 9}, 0, 4096, 0, 9},
        {"height 10 becomes 11", {0, 0, 100, 10}, 0, 4096, 0, 11},
        {"height 99 becomes 108", {0, 0, 100, 99}, 0, 4096, 0, 108},
        {"height 100 becomes 110", {0, 0, 100, 100}, 4096, 4096, 100, 110},
        {"34.414 and 100.566", {10, 20, 100, 100}, 1000, 3000, 34, 101},
        {"-1.22 + 0.5 truncates to 0, -1.88 + 0.5 to -1", {0, 0, 100, 100}, -50, -70, 0, -1},
        // fma gives 4095.49976; product then sum would round to 4096 first.
        {"one fused multiply-add", {-1, -1, 3617, 3289}, 4639, 4639, 4095, 4095},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crafted.mean[2 * 67] = c.x;
        crafted.mean[2 * 67 + 1] = c.y;
        slot.smallFaceArea = c.rect;
        slot.hasLandMarks = 0;
        ASSERT_EQ(fit(), 0);
        EXPECT_EQ(slot.smallLandMarks[67].x, c.mappedX);
        EXPECT_EQ(slot.smallLandMarks[67].y, c.mappedY);
        EXPECT_EQ(slot.smallFaceArea.height, c.rect.height);  // the slot keeps the rectangle
    }
}

TEST_F(CraftedFit, FirstFitStoresThenLaterFitsBlend) {
    std::memset(&slot, 0x5A, sizeof(slot));
    slot.smallFaceArea = SUtilsRect{0, 0, 256, 233};
    slot.hasLandMarks = 0;
    const tagGkFaceStateT before = slot;
    ASSERT_EQ(fit(), 0);
    EXPECT_EQ(slot.hasLandMarks, 1);
    for (int p = 0; p < kLandMarkCount; ++p) {
        EXPECT_EQ(slot.smallLandMarks[p].x, 2 * p) << p;
        EXPECT_EQ(slot.smallLandMarks[p].y, 64 + p) << p;
    }
    EXPECT_EQ(std::memcmp(&slot.frameFaceArea, &before.frameFaceArea, sizeof(slot.frameFaceArea)), 0);
    EXPECT_EQ(std::memcmp(slot.frameLandMarks, before.frameLandMarks, sizeof(slot.frameLandMarks)), 0);

    // Held x of landmark p and the new fit's x (the mean shape): (4 held + new) / 5.
    struct Case {
        int32_t held, fitted, stored;
    };
    const Case cases[] = {{10, 15, 11}, {10, 14, 10}, {10, 9, 9},    {10, 5, 9},
                          {-3, -2, -2}, {-10, -11, -10}, {-10, -6, -9}};
    const int n = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    for (int p = 0; p < n; ++p) {
        slot.smallLandMarks[p].x = cases[p].held;
        crafted.mean[2 * p] = 16 * cases[p].fitted;
    }
    ASSERT_EQ(fit(), 0);
    for (int p = 0; p < n; ++p)
        EXPECT_EQ(slot.smallLandMarks[p].x, cases[p].stored) << cases[p].held << ", " << cases[p].fitted;
    EXPECT_EQ(slot.hasLandMarks, 1);
    // A fit equal to the held landmarks keeps them.
    for (int p = n; p < kLandMarkCount; ++p) {
        EXPECT_EQ(slot.smallLandMarks[p].x, 2 * p) << p;
        EXPECT_EQ(slot.smallLandMarks[p].y, 64 + p) << p;
    }
}

TEST_F(CraftedFit, WithoutMeanShapeWritesNothing) {
    std::memset(&slot, 0x5A, sizeof(slot));
    const tagGkFaceStateT before = slot;
    SLandMarkModel model = crafted.model();
    model.meanShape = nullptr;
    EXPECT_EQ(fitFaceLandMark(view, slot, model), -1);
    EXPECT_EQ(std::memcmp(&slot, &before, sizeof(slot)), 0);
}

namespace {

// A detector followed by guard bytes: a write past its last face slot shows.
struct GuardedDetector {
    CQRXLandMarkDetect detector;
    uint8_t guard[2 * sizeof(tagGkFaceStateT)];
    GuardedDetector() { std::memset(guard, 0xC3, sizeof(guard)); }
    bool guardIntact() const {
        for (uint8_t b : guard)
            if (b != 0xC3) return false;
        return true;
    }
};

_tag_utils_IMAGEINFO lumaDescriptor(std::vector<uint8_t>& plane, uint32_t width, uint32_t stride, uint32_t height) {
    _tag_utils_IMAGEINFO info{};
    info.format = 6;
    info.width = width;
    info.height = height;
    info.plane[0] = plane.data();
    info.stride[0] = stride;
    info.rotation = 90;  // never read: the small image is upright
    return info;
}

}  // namespace

TEST_F(CraftedFit, DetectStoresAndFitsAtMostTenFaces) {
    auto guarded = std::make_unique<GuardedDetector>();
    CQRXLandMarkDetect& detector = guarded->detector;
    detector.shapeModel = crafted.model();  // landmark 67 at (4096, 4096): the box corner
    crafted.mean[2 * 67] = 4096;
    crafted.mean[2 * 67 + 1] = 4096;
    std::vector<cv::Rect> faces;
    for (int i = 0; i < 12; ++i) faces.emplace_back(3 * i, 2 * i, 40 + i, 50 + 10 * i);
    _tag_utils_IMAGEINFO small = lumaDescriptor(plane, 256, 256, 256);
    EXPECT_EQ(detector.LandMarkDetect(faces, small), 0);
    for (int i = 0; i < kMaxFaceCount; ++i) {
        SCOPED_TRACE(i);
        const tagGkFaceStateT& s = detector.faceStates[i];
        EXPECT_EQ(s.smallFaceArea.x, faces[i].x);
        EXPECT_EQ(s.smallFaceArea.y, faces[i].y);
        EXPECT_EQ(s.smallFaceArea.width, faces[i].width);
        EXPECT_EQ(s.smallFaceArea.height, faces[i].height);
        EXPECT_EQ(s.hasLandMarks, 1);
        EXPECT_EQ(s.smallLandMarks[67].x, faces[i].x + faces[i].width);
        EXPECT_EQ(s.smallLandMarks[67].y, faces[i].y + faces[i].height * 110 / 100);
    }
    EXPECT_TRUE(guarded->guardIntact());
}

TEST_F(CraftedFit, DetectReadsTheRowStrideAsWidth) {
    // Feature 0 at column 200, feature 1 at column 0: with the stride (256) as
    // width the difference is 200 (leaf 0); with the width field (100) it would
    // be 99 (leaf 15).
    crafted.setFeature(0, 0, 0, 3200, 0);
    crafted.setFeature(0, 1, 0, 0, 0);
    crafted.setNodes(0, 0, 1, 150.0f);
    crafted.leavesMoveDown(0, 1);
    CQRXLandMarkDetect detector;
    detector.shapeModel = crafted.model();
    std::vector<cv::Rect> faces{cv::Rect(0, 0, 256, 233)};
    _tag_utils_IMAGEINFO small = lumaDescriptor(plane, 100, 256, 256);
    EXPECT_EQ(detector.LandMarkDetect(faces, small), 0);
    EXPECT_EQ(detector.faceStates[0].smallLandMarks[0].y, 64 + 1);
}

TEST(LandMarkDetect, EmptyListTouchesNothing) {
    CQRXLandMarkDetect detector;
    CraftedModel crafted;
    detector.shapeModel = crafted.model();
    std::memset(detector.faceStates, 0xA5, sizeof(detector.faceStates));
    std::vector<uint8_t> before(sizeof(detector.faceStates));
    std::memcpy(before.data(), detector.faceStates, before.size());
    std::vector<uint8_t> plane(64 * 64, 0);
    std::vector<cv::Rect> faces;
    _tag_utils_IMAGEINFO small = lumaDescriptor(plane, 64, 64, 64);
    EXPECT_EQ(detector.LandMarkDetect(faces, small), 0);
    EXPECT_EQ(std::memcmp(before.data(), detector.faceStates, before.size()), 0);
}

TEST(LandMarkDetect, WithoutModelReplacesRectanglesOnly) {
    CQRXLandMarkDetect detector;  // never initialised: no model
    std::memset(detector.faceStates, 0xA5, sizeof(detector.faceStates));
    tagGkFaceStateT before[kMaxFaceCount];
    std::memcpy(before, detector.faceStates, sizeof(before));
    std::vector<uint8_t> plane(64 * 64, 0);
    std::vector<cv::Rect> faces{cv::Rect(1, 2, 30, 40), cv::Rect(5, 6, 20, 25)};
    _tag_utils_IMAGEINFO small = lumaDescriptor(plane, 64, 64, 64);
    EXPECT_EQ(detector.LandMarkDetect(faces, small), 0);
    for (int i = 0; i < kMaxFaceCount; ++i) {
        SCOPED_TRACE(i);
        tagGkFaceStateT expected = before[i];
        if (i < 2) expected.smallFaceArea = SUtilsRect{faces[i].x, faces[i].y, faces[i].width, faces[i].height};
        EXPECT_EQ(std::memcmp(&detector.faceStates[i], &expected, sizeof(expected)), 0);
    }
}

namespace {

// The astronaut in grey, 512 wide, and its face as OpenCV's cascade finds it.
struct AstronautFace {
    cv::Mat grey;
    cv::Rect face;
};

AstronautFace astronautFace() {
    AstronautFace a;
    cv::Mat bgr = lumetra_test::loadAstronaut();
    if (bgr.empty()) return a;
    cv::cvtColor(bgr, a.grey, cv::COLOR_BGR2GRAY);
    if (a.grey.cols != 512) {
        cv::Mat scaled;
        cv::resize(a.grey, scaled, cv::Size(512, a.grey.rows * 512 / a.grey.cols), 0, 0, cv::INTER_AREA);
        a.grey = scaled;
    }
    a.grey = a.grey.clone();  // continuous, stride = width
    cv::CascadeClassifier cascade(LUMETRA_CASCADE_XML);
    std::vector<cv::Rect> found;
    cascade.detectMultiScale(a.grey, found, 1.2, 3, 0, cv::Size(34, 34), cv::Size());
    if (!found.empty()) a.face = found[0];
    return a;
}

void detectAstronaut(CQRXLandMarkDetect& detector, AstronautFace& a) {
    std::vector<cv::Rect> faces{a.face};
    _tag_utils_IMAGEINFO small{};
    small.format = 6;
    small.width = small.stride[0] = static_cast<uint32_t>(a.grey.cols);
    small.height = static_cast<uint32_t>(a.grey.rows);
    small.plane[0] = a.grey.data;
    EXPECT_EQ(detector.LandMarkDetect(faces, small), 0);
}

// Landmarks of the face from a freshly initialised detector.
std::vector<SLandMarkPoint> freshFit(AstronautFace& a) {
    auto detector = std::make_unique<CQRXLandMarkDetect>();
    EXPECT_EQ(detector->Init(), 0);
    detectAstronaut(*detector, a);
    const SLandMarkPoint* m = detector->faceStates[0].smallLandMarks;
    return std::vector<SLandMarkPoint>(m, m + kLandMarkCount);
}

void expectSamePoints(const SLandMarkPoint* got, const SLandMarkPoint* want) {
    for (int p = 0; p < kLandMarkCount; ++p) {
        EXPECT_EQ(got[p].x, want[p].x) << p;
        EXPECT_EQ(got[p].y, want[p].y) << p;
    }
}

SLandMarkPoint meanOf(const SLandMarkPoint* points, int from, int to) {
    int32_t sx = 0, sy = 0;
    for (int p = from; p <= to; ++p) {
        sx += points[p].x;
        sy += points[p].y;
    }
    return {sx / (to - from + 1), sy / (to - from + 1)};
}

}  // namespace

TEST(LandMarkRealModel, AstronautLandmarksArePlausibleAndRepeatable) {
    AstronautFace a = astronautFace();
    ASSERT_FALSE(a.grey.empty());
    ASSERT_GT(a.face.width, 0) << "the cascade found no face";
    auto detector = std::make_unique<CQRXLandMarkDetect>();
    ASSERT_EQ(detector->Init(), 0);
    detectAstronaut(*detector, a);
    const tagGkFaceStateT& s = detector->faceStates[0];
    const SLandMarkPoint* m = s.smallLandMarks;
    ASSERT_EQ(s.hasLandMarks, 1);

    std::printf("face (%d, %d, %d, %d); landmarks:\n", a.face.x, a.face.y, a.face.width, a.face.height);
    for (int p = 0; p < kLandMarkCount; ++p) std::printf("%2d: (%d, %d)%s", p, m[p].x, m[p].y, p % 6 == 5 ? "\n" : "  ");
    std::printf("\n");

    const int top = a.face.y, middle = a.face.y + a.face.height / 2;
    for (int p = 36; p <= 47; ++p) {
        EXPECT_GE(m[p].y, top) << p;
        EXPECT_LT(m[p].y, middle) << p;
        EXPECT_GE(m[p].x, a.face.x) << p;
        EXPECT_LT(m[p].x, a.face.x + a.face.width) << p;
    }
    for (int p = 36; p <= 41; ++p)
        for (int q = 42; q <= 47; ++q) EXPECT_LT(m[p].x, m[q].x) << p << " vs " << q;
    const SLandMarkPoint eyes = meanOf(m, 36, 47), mouth = meanOf(m, 48, 67);
    EXPECT_GT(m[30].y, eyes.y);
    EXPECT_LT(m[30].y, mouth.y);
    for (int p = 0; p <= 16; ++p) {
        if (p == 8) continue;
        EXPECT_GT(m[8].y, m[p].y) << p;
    }
    for (int p = 48; p <= 67; ++p) EXPECT_GT(m[8].y, m[p].y) << p;

    // Another detector fits the same; a second identical fit blends to the same.
    const std::vector<SLandMarkPoint> held(m, m + kLandMarkCount);
    expectSamePoints(freshFit(a).data(), held.data());
    detectAstronaut(*detector, a);
    expectSamePoints(m, held.data());
}
