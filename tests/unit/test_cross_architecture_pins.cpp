// The library's own arithmetic on the astronaut photo, pinned: landmark fits
// on fixed boxes, the mappings between small image and frame, and the mask
// composition from fixed planes.
//
// The expected values were written by an x86-64 run of this library (GCC,
// -ffp-contract=off) and must come out the same on every architecture, 64-bit
// Arm included: a build whose arithmetic drifts (multiplies and adds
// contracted or split, floats converted or rounded otherwise, bytes read with
// another signedness) fails here. Nothing between the PNG and the library
// depends on the machine: the PNG decodes exactly; the test makes its luma,
// halving and YUV in its own integer code; the small image needs no scaling;
// the composition's frames are 256 x 256 and 768 x 768, which libyuv copies or
// samples every third pixel of for its 256 x 256 colour image (no blending;
// and its plain and SIMD rows convert colour alike), and its mask is 256 x 256,
// which cv::resize copies. A failure prints what this build computed in the
// tables' layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "common/UtilsImage.h"
#include "detect/CoordinateMapping.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/ColorConvert.h"
#include "landmark/LandMarkFitter.h"
#include "landmark/QRXLandMarkDetect.h"
#include "support/TestFrames.h"

namespace {

using lumetra_test::TestFrame;

// FNV-1a 64, fed piece by piece.
struct Fnv1a64 {
    uint64_t value = 14695981039346656037ull;
    void add(const void* data, size_t bytes) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < bytes; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
};

uint64_t fnv1a64(const void* data, size_t bytes) {
    Fnv1a64 h;
    h.add(data, bytes);
    return h.value;
}

std::string hex(uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << v;
    return s.str();
}

// BT.601 studio-range YUV from 8-bit colour in integers; the chroma sums are
// made non-negative before the shift.
uint8_t lumaOf(int r, int g, int b) { return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); }
uint8_t uOf(int r, int g, int b) { return static_cast<uint8_t>((-38 * r - 74 * g + 112 * b + 128 + (128 << 8)) >> 8); }
uint8_t vOf(int r, int g, int b) { return static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 128 + (128 << 8)) >> 8); }

// The picture's luma, rows `cols` bytes apart.
std::vector<uint8_t> exactLuma(const cv::Mat& bgr) {
    std::vector<uint8_t> luma(static_cast<size_t>(bgr.rows) * bgr.cols);
    for (int r = 0; r < bgr.rows; ++r)
        for (int c = 0; c < bgr.cols; ++c) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(r, c);
            luma[static_cast<size_t>(r) * bgr.cols + c] = lumaOf(p[2], p[1], p[0]);
        }
    return luma;
}

// Each 2 x 2 block's rounded mean.
cv::Mat halve(const cv::Mat& bgr) {
    cv::Mat out(bgr.rows / 2, bgr.cols / 2, CV_8UC3);
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.cols; ++c)
            for (int k = 0; k < 3; ++k) {
                const int sum = bgr.at<cv::Vec3b>(2 * r, 2 * c)[k] + bgr.at<cv::Vec3b>(2 * r, 2 * c + 1)[k] +
                                bgr.at<cv::Vec3b>(2 * r + 1, 2 * c)[k] + bgr.at<cv::Vec3b>(2 * r + 1, 2 * c + 1)[k];
                out.at<cv::Vec3b>(r, c)[k] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return out;
}

// Each pixel repeated to 3 x 3 for every 2 x 2 (nearest pixel).
cv::Mat enlargeByHalf(const cv::Mat& bgr) {
    cv::Mat out(bgr.rows * 3 / 2, bgr.cols * 3 / 2, CV_8UC3);
    for (int r = 0; r < out.rows; ++r)
        for (int c = 0; c < out.cols; ++c) out.at<cv::Vec3b>(r, c) = bgr.at<cv::Vec3b>(r * 2 / 3, c * 2 / 3);
    return out;
}

// An NV21 frame of the picture (even sides), chroma from each 2 x 2 block's
// mean colour.
void makeExactNV21(const cv::Mat& bgr, int rotation, TestFrame& frame) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    frame.luma = exactLuma(bgr);
    const cv::Mat half = halve(bgr);
    frame.chroma.assign(static_cast<size_t>(w) * (h / 2), 0);
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w / 2; ++c) {
            const cv::Vec3b p = half.at<cv::Vec3b>(r, c);
            uint8_t* vu = &frame.chroma[static_cast<size_t>(r) * w + 2 * c];
            vu[0] = vOf(p[2], p[1], p[0]);
            vu[1] = uOf(p[2], p[1], p[0]);
        }
    frame.info = _tag_utils_IMAGEINFO{};
    frame.info.format = 1;
    frame.info.width = frame.info.stride[0] = frame.info.stride[1] = static_cast<uint32_t>(w);
    frame.info.height = static_cast<uint32_t>(h);
    frame.info.plane[0] = frame.luma.data();
    frame.info.plane[1] = frame.chroma.data();
    frame.info.rotation = rotation;
}

// The 512 x 512 astronaut's luma: the small image of a 512 x 512 frame at
// rotation 0, which the mask road copies unscaled.
struct SmallImage {
    std::vector<uint8_t> luma;
    _tag_utils_IMAGEINFO info{};
};

void makeSmallImage(SmallImage& small) {
    const cv::Mat photo = lumetra_test::loadAstronaut();
    ASSERT_EQ(photo.cols, 512);
    ASSERT_EQ(photo.rows, 512);
    small.luma = exactLuma(photo);
    small.info = _tag_utils_IMAGEINFO{};
    small.info.format = 6;
    small.info.width = small.info.stride[0] = small.info.height = 512;
    small.info.plane[0] = small.luma.data();
}

std::unique_ptr<CQRXLandMarkDetect> readyLandMarkDetector() {
    auto detector = std::make_unique<CQRXLandMarkDetect>();
    EXPECT_EQ(detector->Init(), 0);
    return detector;
}

std::string asTable(const SLandMarkPoint* points) {
    std::ostringstream s;
    for (int p = 0; p < kLandMarkCount; ++p)
        s << (p % 8 == 0 ? "\n    " : " ") << "{" << points[p].x << ", " << points[p].y << "},";
    return s.str();
}

// Small-image boxes: the face as OpenCV's cascade finds it, a looser box with
// odd sides, and a box over the bottom-right corner, where samples are clamped.
const cv::Rect kBoxes[] = {{174, 66, 98, 98}, {161, 53, 127, 131}, {430, 440, 150, 140}};
constexpr int kBoxCount = 3;

// The fits of a fresh detector to kBoxes on the small image.
const SLandMarkPoint kFitted[kBoxCount][kLandMarkCount] = {
    {
        {179, 100}, {179, 113}, {180, 126}, {181, 139}, {185, 151}, {192, 160}, {201, 168}, {210, 175},
        {221, 178}, {232, 177}, {242, 170}, {253, 163}, {262, 154}, {266, 143}, {270, 130}, {271, 118},
        {273, 105}, {187, 93}, {193, 88}, {201, 87}, {209, 89}, {217, 93}, {235, 93}, {243, 90},
        {251, 89}, {259, 91}, {265, 96}, {226, 102}, {226, 110}, {226, 118}, {225, 127}, {214, 130},
        {220, 132}, {225, 134}, {230, 133}, {235, 131}, {196, 102}, {202, 99}, {207, 99}, {213, 103},
        {207, 104}, {201, 103}, {238, 104}, {243, 101}, {249, 101}, {255, 104}, {249, 105}, {243, 105},
        {201, 140}, {210, 139}, {219, 140}, {224, 141}, {230, 140}, {237, 140}, {245, 141}, {237, 151},
        {229, 155}, {223, 155}, {217, 154}, {209, 150}, {204, 141}, {218, 142}, {224, 143}, {230, 143},
        {242, 142}, {229, 150}, {224, 150}, {218, 149},
    },
    {
        {178, 108}, {178, 123}, {178, 137}, {180, 151}, {185, 163}, {190, 174}, {199, 183}, {210, 188},
        {221, 190}, {233, 189}, {244, 183}, {252, 175}, {258, 164}, {263, 152}, {267, 139}, {269, 126},
        {270, 112}, {187, 88}, {192, 81}, {201, 77}, {210, 78}, {219, 83}, {236, 83}, {244, 80},
        {253, 79}, {261, 84}, {266, 92}, {227, 97}, {226, 109}, {227, 120}, {227, 130}, {215, 138},
        {220, 140}, {226, 142}, {231, 141}, {237, 139}, {195, 101}, {200, 97}, {207, 97}, {212, 102},
        {206, 103}, {200, 103}, {239, 102}, {245, 98}, {252, 98}, {257, 102}, {253, 105}, {246, 104},
        {205, 158}, {213, 155}, {220, 153}, {225, 155}, {230, 153}, {235, 156}, {240, 160}, {234, 164},
        {229, 166}, {224, 166}, {218, 165}, {212, 163}, {208, 158}, {220, 159}, {225, 160}, {230, 160},
        {237, 160}, {229, 158}, {224, 158}, {219, 158},
    },
    {
        {452, 497}, {453, 513}, {455, 529}, {460, 546}, {467, 562}, {475, 576}, {486, 589}, {499, 599},
        {514, 601}, {531, 596}, {547, 586}, {562, 573}, {573, 556}, {580, 538}, {582, 518}, {582, 498},
        {582, 478}, {457, 479}, {462, 471}, {471, 467}, {481, 466}, {491, 470}, {509, 466}, {521, 459},
        {533, 456}, {547, 458}, {557, 465}, {502, 482}, {502, 492}, {502, 502}, {501, 513}, {492, 526},
        {499, 528}, {505, 529}, {512, 526}, {519, 523}, {468, 491}, {473, 486}, {480, 484}, {488, 489},
        {481, 492}, {474, 493}, {521, 484}, {528, 477}, {537, 476}, {545, 479}, {538, 484}, {530, 485},
        {488, 556}, {493, 548}, {501, 543}, {507, 544}, {512, 542}, {522, 544}, {532, 550}, {524, 559},
        {515, 563}, {509, 565}, {503, 565}, {495, 563}, {491, 555}, {502, 550}, {507, 550}, {513, 549},
        {528, 550}, {514, 554}, {507, 556}, {502, 556},
    },
};

}  // namespace

TEST(CrossArchitecturePins, LandmarksFittedToFixedBoxes) {
    SmallImage small;
    ASSERT_NO_FATAL_FAILURE(makeSmallImage(small));
    const auto detector = readyLandMarkDetector();
    std::vector<cv::Rect> faces(kBoxes, kBoxes + kBoxCount);
    ASSERT_EQ(detector->LandMarkDetect(faces, small.info), 0);

    for (int f = 0; f < kBoxCount; ++f) {
        SCOPED_TRACE("box " + std::to_string(f));
        const SLandMarkPoint* got = detector->faceStates[f].smallLandMarks;
        int differing = 0;
        int largest = 0;
        for (int p = 0; p < kLandMarkCount; ++p) {
            const int d = std::max(std::abs(got[p].x - kFitted[f][p].x), std::abs(got[p].y - kFitted[f][p].y));
            differing += d != 0;
            largest = std::max(largest, d);
        }
        EXPECT_EQ(differing, 0) << "largest difference " << largest << " pixels; this build fitted:"
                                << asTable(got);
    }
}

namespace {

// Boxes of 9 sizes (square and 9:8) at 7 x 7 places around the face. A float
// one unit in the last place off flips a rounding only now and then: three
// boxes would rarely show it, 882 fits do.
std::vector<cv::Rect> sweepBoxes() {
    std::vector<cv::Rect> boxes;
    for (int side = 64; side <= 192; side += 16)
        for (int dy = -24; dy <= 24; dy += 8)
            for (int dx = -24; dx <= 24; dx += 8)
                for (int tall : {0, 1}) {
                    const int h = tall ? side * 9 / 8 : side;
                    boxes.emplace_back(223 + dx - side / 2, 115 + dy - h / 2, side, h);
                }
    return boxes;
}

// FNV-1a 64 of all the sweep's landmarks, box after box.
constexpr uint64_t kSweepHash = 0xba3468c89f97bb;

}  // namespace

TEST(CrossArchitecturePins, LandmarksFittedToASweepOfBoxes) {
    SmallImage small;
    ASSERT_NO_FATAL_FAILURE(makeSmallImage(small));
    const auto detector = readyLandMarkDetector();
    const lumetra::SUtilsImage image = lumetra::copyImageInfo(small.info);
    const lumetra::SLandMarkImageView view{&image, 512, 512, 0};

    const std::vector<cv::Rect> boxes = sweepBoxes();
    ASSERT_EQ(boxes.size(), 882u);
    Fnv1a64 hash;
    for (const cv::Rect& b : boxes) {
        tagGkFaceStateT slot{};
        slot.smallFaceArea = SUtilsRect{b.x, b.y, b.width, b.height};
        ASSERT_EQ(lumetra::fitFaceLandMark(view, slot, detector->shapeModel), 0);
        hash.add(slot.smallLandMarks, sizeof(slot.smallLandMarks));
    }
    EXPECT_EQ(hex(hash.value), hex(kSweepHash));
}

namespace {

// Box 0 and its fitted landmarks mapped into 16:9 and 20:9 frames from the
// small image each frame gives at its rotation; then every small-image pixel
// mapped into the frame and every frame pixel into the small image. The
// mapped box taken back into the small image is box 0 again at these sizes.
struct MappingPin {
    int frameWidth;
    int frameHeight;
    int rotation;
    int smallHeight;
    SUtilsRect frameArea;
    uint64_t landmarksHash;  // FNV-1a 64 of the 68 mapped landmarks
    SLandMarkPoint chin;     // landmark 8
    SLandMarkPoint noseTip;  // landmark 30
    uint64_t everyPixelHash;  // FNV-1a 64 of all mapped pixels, small image first
};

std::string asRow(const MappingPin& m) {
    std::ostringstream s;
    s << "{" << m.frameWidth << ", " << m.frameHeight << ", " << m.rotation << ", " << m.smallHeight << ", {"
      << m.frameArea.x << ", " << m.frameArea.y << ", " << m.frameArea.width << ", " << m.frameArea.height << "}, "
      << hex(m.landmarksHash) << ", {" << m.chin.x << ", " << m.chin.y << "}, {" << m.noseTip.x << ", "
      << m.noseTip.y << "}, " << hex(m.everyPixelHash) << "},";
    return s.str();
}

const MappingPin kMappingPins[] = {
    {1920, 1080, 0, 288, {653, 248, 367, 367}, 0x76c3afdff4083a7e, {829, 668}, {844, 476}, 0x88b8d933ad2f5a95},
    {1920, 1080, 90, 910, {139, 506, 207, 207}, 0xff78489b6b1949b5, {376, 614}, {268, 605}, 0xb00a8e787db9964d},
    {1920, 1080, 180, 288, {900, 465, 368, 368}, 0x69e50922d8af86cf, {1091, 413}, {1076, 604}, 0xe7810a8d22c7a395},
    {1920, 1080, 270, 910, {1574, 367, 207, 207}, 0x2302dc98c8b95ee, {1544, 466}, {1652, 475}, 0x4f5f07e6bfc342e5},
    {2400, 1080, 0, 230, {816, 310, 459, 460}, 0x4dffa382515fbf8c, {1036, 836}, {1055, 596}, 0xef9b66b19a7c3d1d},
    {2400, 1080, 90, 1136, {139, 506, 207, 207}, 0x66f489393f0fef68, {376, 614}, {268, 605}, 0x7900a17a76d2d1b5},
    {2400, 1080, 180, 230, {1125, 310, 459, 460}, 0xd5bbf27f24dc806a, {1364, 244}, {1345, 484}, 0x9b2e85969be68d11},
    {2400, 1080, 270, 1136, {2054, 367, 207, 207}, 0x8bcea377b0781bf4, {2024, 466}, {2132, 475}, 0xaee6eab0e54bc66d},
};

// Every small-image pixel mapped into the frame, then every frame pixel into
// the small image.
uint64_t everyPixelMapped(int32_t frameW, int32_t frameH, int32_t smallH, int32_t rotation) {
    Fnv1a64 hash;
    const int32_t turnBack = (360 - rotation) % 360;
    int32_t uv[2] = {0, 0};
    for (int32_t y = 0; y < smallH; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            lumetra::mapSmallToSrcPoint(frameW, frameH, 512, smallH, rotation, x, y, &uv[0], &uv[1]);
            hash.add(uv, sizeof(uv));
        }
    for (int32_t y = 0; y < frameH; ++y)
        for (int32_t x = 0; x < frameW; ++x) {
            lumetra::mapSmallToSrcPoint(512, smallH, frameW, frameH, turnBack, x, y, &uv[0], &uv[1]);
            hash.add(uv, sizeof(uv));
        }
    return hash.value;
}

}  // namespace

TEST(CrossArchitecturePins, FaceAndLandmarksMappedBetweenSmallImageAndFrame) {
    for (const MappingPin& pin : kMappingPins) {
        _tag_utils_IMAGEINFO frame{};
        frame.format = 1;
        frame.width = frame.stride[0] = static_cast<uint32_t>(pin.frameWidth);
        frame.height = static_cast<uint32_t>(pin.frameHeight);
        frame.rotation = pin.rotation;
        _tag_utils_IMAGEINFO small{};
        small.format = 6;
        small.width = small.stride[0] = 512;
        small.height = static_cast<uint32_t>(pin.smallHeight);

        tagGkFaceStateT state{};
        state.smallFaceArea = SUtilsRect{kBoxes[0].x, kBoxes[0].y, kBoxes[0].width, kBoxes[0].height};
        for (int p = 0; p < kLandMarkCount; ++p) state.smallLandMarks[p] = kFitted[0][p];
        CQRXFaceDetect detector;
        ASSERT_EQ(detector.updateFaceAreaAndLandMark(&frame, &small, &state, 1), 0);
        std::vector<cv::Rect> back;
        lumetra::mapSrcRectsToSmall(&frame, &small, 1, &state.frameFaceArea, &back);

        MappingPin got = pin;
        got.frameArea = state.frameFaceArea;
        got.landmarksHash = fnv1a64(state.frameLandMarks, sizeof(state.frameLandMarks));
        got.chin = state.frameLandMarks[8];
        got.noseTip = state.frameLandMarks[30];
        got.everyPixelHash = everyPixelMapped(pin.frameWidth, pin.frameHeight, pin.smallHeight, pin.rotation);
        EXPECT_EQ(asRow(got), asRow(pin)) << "landmarks:" << asTable(state.frameLandMarks);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], kBoxes[0]) << asRow(pin);
    }
}

namespace {

// The three fitted faces composed on square NV21 frames of the photo, halved
// (factors 1 into the 256 x 256 working space) or enlarged by half (factors
// 1/3), stored upright and turned, into a 256 x 256 mask.
struct CompositionPin {
    int frameSide;
    int rotation;
    uint64_t colourHash;  // FNV-1a 64 of the colour image libyuv converts from the frame
    uint64_t maskHash;    // FNV-1a 64 of the mask plane
    int fullBytes;        // mask bytes of 255
    int clearBytes;       // mask bytes of 0
    int samples[4];       // mask bytes at kMaskSamples of the mask turned upright
};

std::string asRow(const CompositionPin& c) {
    std::ostringstream s;
    s << "{" << c.frameSide << ", " << c.rotation << ", " << hex(c.colourHash) << ", " << hex(c.maskHash) << ", " << c.fullBytes << ", "
      << c.clearBytes << ", {" << c.samples[0] << ", " << c.samples[1] << ", " << c.samples[2] << ", "
      << c.samples[3] << "}},";
    return s.str();
}

const cv::Point kMaskSamples[] = {{110, 60}, {96, 44}, {128, 92}, {235, 240}};

const CompositionPin kCompositionPins[] = {
    {256, 0, 0xa423c840833bacdb, 0xcee38719e3e0b4d4, 1149, 56041, {255, 241, 85, 214}},
    {256, 90, 0x173ae3d89d63377, 0x501151f24bf34573, 1203, 55910, {255, 251, 81, 210}},
    {768, 0, 0x9a6907b12f3dc39f, 0xa045e4bbb1aa7342, 1123, 55023, {255, 240, 82, 217}},
    {768, 270, 0x381de622f0165f33, 0x5dfda074fd71426e, 1098, 55153, {255, 240, 81, 214}},
};

}  // namespace

TEST(CrossArchitecturePins, MaskComposedFromFixedPlanes) {
    const cv::Mat photo = lumetra_test::loadAstronaut();
    ASSERT_EQ(photo.cols, 512);
    const cv::Mat half = halve(photo);
    const cv::Mat enlarged = enlargeByHalf(photo);
    _tag_utils_IMAGEINFO small{};
    small.format = 6;
    small.width = small.stride[0] = small.height = 512;

    for (const CompositionPin& pin : kCompositionPins) {
        TestFrame frame;
        const cv::Mat& picture = pin.frameSide == 256 ? half : enlarged;
        ASSERT_EQ(picture.cols, pin.frameSide);
        makeExactNV21(lumetra_test::storeTurned(picture, pin.rotation), pin.rotation, frame);
        CompositionPin got = pin;

        // libyuv's part alone: the frame to 24-bit colour at 256 x 256.
        std::vector<uint8_t> colour(256 * 256 * 3);
        lumetra::SUtilsImage colourImage{};
        colourImage.width = colourImage.height = colourImage.stride[0] = 256;
        colourImage.plane[0] = colour.data();
        ASSERT_EQ(lumetra::convertToRGB24(lumetra::copyImageInfo(frame.info), colourImage), 0);
        got.colourHash = fnv1a64(colour.data(), colour.size());

        tagGkFaceStateT states[kBoxCount]{};
        for (int f = 0; f < kBoxCount; ++f) {
            states[f].smallFaceArea = SUtilsRect{kBoxes[f].x, kBoxes[f].y, kBoxes[f].width, kBoxes[f].height};
            for (int p = 0; p < kLandMarkCount; ++p) states[f].smallLandMarks[p] = kFitted[f][p];
        }
        CQRXFaceDetect detector;
        ASSERT_EQ(detector.updateFaceAreaAndLandMark(&frame.info, &small, states, kBoxCount), 0);
        lumetra_test::TestMask mask;
        lumetra_test::makeMask(256, 256, 7, mask);
        ASSERT_EQ(detector.skinDetectWithFaceAndLandmark(frame.info, mask.info, states, kBoxCount), 0);

        got.maskHash = fnv1a64(mask.bytes.data(), mask.bytes.size());
        got.fullBytes = static_cast<int>(std::count(mask.bytes.begin(), mask.bytes.end(), 255));
        got.clearBytes = static_cast<int>(std::count(mask.bytes.begin(), mask.bytes.end(), 0));
        const cv::Mat upright = lumetra_test::storeTurned(cv::Mat(256, 256, CV_8UC1, mask.bytes.data()),
                                                          (360 - pin.rotation) % 360);
        for (int i = 0; i < 4; ++i) got.samples[i] = upright.at<uint8_t>(kMaskSamples[i]);
        EXPECT_EQ(asRow(got), asRow(pin)) << (got.colourHash != pin.colourHash
                                                  ? "libyuv converted the frame differently, so the mask differs too"
                                                  : "");
    }
}
