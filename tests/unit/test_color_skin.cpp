// Frame to 256 x 256 colour conversion and the skin colour rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <opencv2/imgproc.hpp>

#include "common/UtilsImage.h"
#include "imageutil/ColorConvert.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

namespace {

constexpr int kSide = 256;
constexpr size_t kColourBytes = kSide * kSide * 3;
constexpr uint8_t kMarker = 0xA5;

// A 256 x 256 colour destination with guard bytes after it.
struct Destination {
    // The whole buffer starts as the marker, not just the 64 guard bytes, so a test can detect an
    // overrun and can also prove that a refused conversion wrote nothing at all.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kColourBytes + 64, kMarker);
    lumetra::SUtilsImage image{};
    Destination() {
        image.format = lumetra::kImageLuma;
        image.width = kSide;
        image.height = kSide;
        image.plane[0] = bytes.data();
        // The stride is given as 256, the width in pixels, while a row of the colour buffer takes
        // 256 * 3 = 768 bytes. pixel() and the row test below count in those 768-byte rows.
        image.stride[0] = kSide;
    }
    // Leaves the guard bytes out, so that two conversions can be compared on their colour bytes
    // alone.
    std::vector<uint8_t> pixels() const { return {bytes.begin(), bytes.begin() + kColourBytes}; }
    bool guardIntact() const {
        return std::all_of(bytes.begin() + kColourBytes, bytes.end(), [](uint8_t b) { return b == kMarker; });
    }
    // Three bytes per pixel with no row padding: pixel(1, 0) is byte 768 and pixel(255, 255)
    // starts at byte 196605, the last three before the guard.
    const uint8_t* pixel(int r, int c) const { return bytes.data() + (r * kSide + c) * 3; }
};

// A frame of one colour, chroma pairs in NV12 (U, V) or NV21 (V, U) order.
struct FlatFrame {
    std::vector<uint8_t> luma;
    std::vector<uint8_t> chroma;
    lumetra::SUtilsImage image{};
    // The width equals the stride, so there are no padding columns. For 320 x 180 the chroma plane
    // has 28800 bytes, which is 14400 pairs. `image` points into this object's own vectors, so a
    // copy of the object would still refer to the planes of the first.
    FlatFrame(int stride, int height, uint8_t y, uint8_t u, uint8_t v, bool nv21)
        : luma(static_cast<size_t>(stride) * height, y), chroma(static_cast<size_t>(stride) * height / 2) {
        for (size_t i = 0; i + 1 < chroma.size(); i += 2) {
            chroma[i] = nv21 ? v : u;
            chroma[i + 1] = nv21 ? u : v;
        }
        image.format = nv21 ? lumetra::kImageNV21 : lumetra::kImageNV12;
        image.width = static_cast<uint32_t>(stride);
        image.height = static_cast<uint32_t>(height);
        image.plane[0] = luma.data();
        image.plane[1] = chroma.data();
        image.stride[0] = static_cast<uint32_t>(stride);
        image.stride[1] = static_cast<uint32_t>(stride);
    }
};

cv::Mat picture(int width, int height) {
    cv::Mat scaled;
    cv::resize(loadAstronaut(), scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return scaled;
}

// Both checks are non-fatal, so the pixels are returned even after a failed conversion, and the
// caller's comparison then reports its own mismatch as well.
std::vector<uint8_t> convert(const TestFrame& frame) {
    Destination dst;
    const lumetra::SUtilsImage src = lumetra::copyImageInfo(frame.info);
    EXPECT_EQ(lumetra::convertToRGB24(src, dst.image), 0);
    EXPECT_TRUE(dst.guardIntact());
    return dst.pixels();
}

// The frame through libyuv's steps: I420 at the frame's size, linear scaling,
// then 24-bit colour with the chroma planes exchanged.
std::vector<uint8_t> referenceColour(const TestFrame& nv12) {
    // The stride is taken as the picture width, so padding columns are scaled in along with the
    // visible ones. A 320 x 240 frame stored with stride 384 is handled as 384 x 240, with 192 x
    // 120 chroma planes.
    const int sw = static_cast<int>(nv12.info.stride[0]);
    const int sh = static_cast<int>(nv12.info.height);
    std::vector<uint8_t> y(sw * sh), u(sw * sh / 4), v(sw * sh / 4);
    libyuv::NV12ToI420(nv12.info.plane[0], sw, nv12.info.plane[1], sw, y.data(), sw, u.data(), sw / 2, v.data(),
                       sw / 2, sw, sh);
    std::vector<uint8_t> sy(kSide * kSide), su(kSide * kSide / 4), sv(kSide * kSide / 4);
    libyuv::I420Scale(y.data(), sw, u.data(), sw / 2, v.data(), sw / 2, sw, sh, sy.data(), kSide, su.data(),
                      kSide / 2, sv.data(), kSide / 2, kSide, kSide, libyuv::kFilterLinear);
    std::vector<uint8_t> out(kColourBytes);
    // V is passed where libyuv expects U, and U where it expects V. Its RGB24 output stores blue
    // first, so this exchange makes byte 0 follow V and byte 2 follow U.
    libyuv::I420ToRGB24(sy.data(), kSide, sv.data(), kSide / 2, su.data(), kSide / 2, out.data(), kSide * 3, kSide,
                        kSide);
    return out;
}

// Clamps before rounding, so the result stays within 0 to 255: 275.66 gives 255 and 102.2 gives
// 102.
int clampByte(double value) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, value)))); }

}  // namespace

struct FrameGeometry {
    int width, height, stride;
};
// GoogleTest uses this operator to name the parameter in its messages; without it the struct would
// be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const FrameGeometry& g) {
    return os << g.width << "x" << g.height << " stride " << g.stride;
}

class ColourGeometry : public ::testing::TestWithParam<FrameGeometry> {};

TEST_P(ColourGeometry, NV12AndNV21GiveTheSameImageAsLibyuvSteps) {
    const FrameGeometry g = GetParam();
    const cv::Mat bgr = picture(g.width, g.height);
    TestFrame nv12, nv21;
    // Both frames get the same padding value because the padding columns take part in the result;
    // different values would make the two layouts disagree.
    makeFrame(bgr, Layout::NV12, 0, nv12, g.stride, 40);
    makeFrame(bgr, Layout::NV21, 0, nv21, g.stride, 40);
    const std::vector<uint8_t> fromNV12 = convert(nv12);
    EXPECT_EQ(fromNV12, convert(nv21));
    // Compared byte for byte with no tolerance, so a change of scaling filter, step order or
    // chroma order shows up here.
    EXPECT_EQ(fromNV12, referenceColour(nv12));
}

// The sizes cover halving, no scaling at all, a landscape and a portrait picture, and two strides
// wider than the picture (384 for 320 and 232 for 200).
INSTANTIATE_TEST_SUITE_P(ColourConvert, ColourGeometry,
                         ::testing::Values(FrameGeometry{512, 512, 512}, FrameGeometry{256, 256, 256},
                                           FrameGeometry{320, 240, 320}, FrameGeometry{320, 240, 384},
                                           FrameGeometry{200, 360, 232}));

TEST(ColourConvert, ColumnsUpToTheStrideArePartOfThePicture) {
    // 320 visible columns, 384 stored: the white padding fills the right sixth.
    TestFrame frame;
    // Scaling 384 stored columns to 256 puts the edge of the picture at 320 * 256 / 384, about
    // column 213. The columns checked, up to 200 and from 220, keep clear of the blend around that
    // edge.
    makeFrame(cv::Mat(240, 320, CV_8UC3, cv::Scalar(0, 0, 0)), Layout::NV21, 0, frame, 384, 255);
    const lumetra::SUtilsImage src = lumetra::copyImageInfo(frame.info);
    Destination dst;
    ASSERT_EQ(lumetra::convertToRGB24(src, dst.image), 0);
    for (int r = 0; r < kSide; ++r) {
        for (int c : {0, 100, 200}) EXPECT_LT(dst.pixel(r, c)[0], 40) << r << "," << c;
        for (int c : {220, 255}) EXPECT_EQ(dst.pixel(r, c)[0], 255) << r << "," << c;
    }
}

struct FlatColour {
    uint8_t y, u, v;
};
std::ostream& operator<<(std::ostream& os, const FlatColour& f) {
    return os << "Y " << int(f.y) << " U " << int(f.u) << " V " << int(f.v);
}

class ColourFlat : public ::testing::TestWithParam<FlatColour> {};

// Byte 0 follows the red difference V, byte 2 the blue difference U.
TEST_P(ColourFlat, BytesFollowTheExchangedBT601Formulas) {
    const FlatColour f = GetParam();
    const double luma = 1.164 * (f.y - 16);
    // For Y 128, U 128, V 200 the luma term is 1.164 * 112 = 130.37. Byte 0 is then 130.37 + 2.018
    // * 72 = 275.66, clamped to 255; byte 1 is 130.37 - 0.391 * 72, rounded to 102; byte 2 stays
    // at 130.
    const int c0 = clampByte(luma + 2.018 * (f.v - 128));
    const int c1 = clampByte(luma - 0.391 * (f.v - 128) - 0.813 * (f.u - 128));
    const int c2 = clampByte(luma + 1.596 * (f.u - 128));
    for (bool nv21 : {false, true}) {
        FlatFrame frame(320, 180, f.y, f.u, f.v, nv21);
        Destination dst;
        ASSERT_EQ(lumetra::convertToRGB24(frame.image, dst.image), 0);
        ASSERT_TRUE(dst.guardIntact());
        // As 15 * 17 = 255, steps of 17 rows and 15 columns both land exactly on index 255, so the
        // samples include all four edges of the image.
        for (int r = 0; r < kSide; r += 17) {
            for (int c = 0; c < kSide; c += 15) {
                const uint8_t* p = dst.pixel(r, c);
                // The tolerance of 3 absorbs the difference between libyuv's integer arithmetic
                // and these rounded decimal coefficients.
                EXPECT_NEAR(p[0], c0, 3) << "nv21 " << nv21 << " at " << r << "," << c;
                EXPECT_NEAR(p[1], c1, 3) << "nv21 " << nv21 << " at " << r << "," << c;
                EXPECT_NEAR(p[2], c2, 3) << "nv21 " << nv21 << " at " << r << "," << c;
            }
        }
    }
}

// The first two colours move only V or only U away from the neutral 128, so exchanged chroma
// cannot pass. Plain 128, 128, 128 must give grey, about 130 in each byte.
INSTANTIATE_TEST_SUITE_P(ColourConvert, ColourFlat,
                         ::testing::Values(FlatColour{128, 128, 200}, FlatColour{128, 200, 128},
                                           FlatColour{128, 128, 128}, FlatColour{150, 100, 170},
                                           FlatColour{90, 160, 110}));

TEST(ColourConvert, RowsAre768BytesApart) {
    // Left half dark, right half bright: every 768-byte row starts dark and ends bright.
    cv::Mat bgr(240, 320, CV_8UC3, cv::Scalar(20, 20, 20));
    bgr(cv::Rect(160, 0, 160, 240)).setTo(cv::Scalar(230, 230, 230));
    TestFrame frame;
    makeFrame(bgr, Layout::NV12, 0, frame);
    Destination dst;
    ASSERT_EQ(lumetra::convertToRGB24(lumetra::copyImageInfo(frame.info), dst.image), 0);
    EXPECT_TRUE(dst.guardIntact());
    for (int r = 0; r < kSide; ++r) {
        // Byte 765 = 255 * 3 is where the last pixel of the row begins. With any other distance
        // between rows, the dark start and bright end would drift out of place from row to row.
        const uint8_t* row = dst.bytes.data() + r * 768;
        for (int b = 0; b < 3; ++b) {
            EXPECT_LT(row[b], 60) << "row " << r;
            EXPECT_GT(row[765 + b], 200) << "row " << r;
        }
    }
}

TEST(ColourConvert, RefusedFormatsLeaveTheDestinationUntouched) {
    // 1 and 6 are the codes makeFrame gives to NV21 and luma-only frames. Passed directly, without
    // copyImageInfo in between, they are refused like the other two.
    for (int32_t format : {lumetra::kImageLuma, lumetra::kImageUnknown, 1, 6}) {
        FlatFrame frame(320, 240, 128, 128, 200, false);
        frame.image.format = format;
        Destination dst;
        EXPECT_EQ(lumetra::convertToRGB24(frame.image, dst.image), 2) << "format " << format;
        EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == kMarker; }));
    }
}

TEST(ColourConvert, MissingPlaneIsRefusedLikeAnUnsupportedFormat) {
    // libyuv refuses a null plane without writing its output; nothing
    // unconverted may reach the skin test.
    for (bool nv21 : {false, true}) {
        for (int missing : {0, 1}) {
            FlatFrame frame(320, 240, 128, 128, 200, nv21);
            frame.image.plane[missing] = nullptr;
            Destination dst;
            EXPECT_EQ(lumetra::convertToRGB24(frame.image, dst.image), 2) << "nv21 " << nv21 << " plane " << missing;
            EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == kMarker; }));
        }
    }
}

TEST(ColourConvert, FrameTooLargeToBufferGivesThreeAndLeavesTheDestination) {
    // 30000 x 30000 x 3 / 2 bytes do not fit the signed 32-bit size; no plane is read.
    lumetra::SUtilsImage src{};
    src.format = lumetra::kImageNV12;
    // Before the halving the product is 2,700,000,000, past the signed 32-bit limit of
    // 2,147,483,647. The planes stay null, and a missing plane would give 2, so the result 3 also
    // shows that the size is checked first.
    src.height = 30000;
    src.stride[0] = 30000;
    Destination dst;
    EXPECT_EQ(lumetra::convertToRGB24(src, dst.image), 3);
    EXPECT_TRUE(std::all_of(dst.bytes.begin(), dst.bytes.end(), [](uint8_t b) { return b == kMarker; }));
}

// ---- Skin rules ----

namespace {

// Differs from both mask results, 0 and 255, so a pixel that was skipped can be told from one that
// was classified.
constexpr uint8_t kUntouched = 77;

struct SkinPixel {
    uint8_t c0, c1, c2;
    bool skin;
    const char* why;
};

// Limits are tested from both sides. (96, 80, 21) has c0 - c1 = 16 and passes, while (95, 80, 21)
// is one short on both c0 and the difference. (201, 211, 171) and (201, 211, 211) differ only in
// c2, and the second fails because c1 must exceed c2. In the first row, 200 read as a signed byte
// would be -56 and fail.
const SkinPixel kSkinTable[] = {
    {200, 100, 50, true, "rules 1 and 2, bytes compared unsigned"},
    {100, 50, 90, true, "rule 1 alone: c0 - c2 is 10"},
    {80, 50, 30, true, "rule 2 alone: c0 below 96"},
    {96, 80, 21, true, "rules 1 and 2 at their c0 and c2 limits"},
    {95, 80, 21, false, "rule 1 needs c0 >= 96, rule 2 c0 - c1 >= 16"},
    {230, 220, 200, true, "rule 3 alone"},
    {210, 230, 180, false, "|c0 - c1| is 20 and c0 < c1"},
    {201, 211, 171, true, "rule 3 at its lower limits"},
    {201, 211, 211, false, "rule 3 needs c1 > c2"},
    {255, 255, 255, false, "white: no rule"},
    {0, 0, 0, false, "black: no rule"},
};

// An image of `rows` x `width` copies of one pixel, region all 255.
struct SkinImage {
    int width, rows;
    std::vector<uint8_t> pixels, mask, region;
    SkinImage(int w, int r, uint8_t c0, uint8_t c1, uint8_t c2)
        : width(w), rows(r), pixels(static_cast<size_t>(w) * r * 3), mask(static_cast<size_t>(w) * r, kUntouched),
          region(static_cast<size_t>(w) * r, 255) {
        for (size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = c0;
            pixels[i + 1] = c1;
            pixels[i + 2] = c2;
        }
    }
    // Rows [first, end) are selected, except that 0, 0 stands for the whole image.
    int run(int first, int end) {
        return lumetra::detectSkinRGB(pixels.data(), width, rows, mask.data(), first, end, region.data());
    }
    uint8_t at(int r, int c) const { return mask[static_cast<size_t>(r) * width + c]; }
};

}  // namespace

TEST(SkinRules, PixelTable) {
    const int n = static_cast<int>(std::size(kSkinTable));
    // One row with a column per table entry, so mask[i] is the verdict on entry i. The zero colour
    // is only a filler that the loop overwrites.
    SkinImage image(n, 1, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        image.pixels[3 * i] = kSkinTable[i].c0;
        image.pixels[3 * i + 1] = kSkinTable[i].c1;
        image.pixels[3 * i + 2] = kSkinTable[i].c2;
    }
    ASSERT_EQ(image.run(0, 0), 0);
    for (int i = 0; i < n; ++i) {
        const SkinPixel& p = kSkinTable[i];
        EXPECT_EQ(image.mask[i], p.skin ? 255 : 0)
            << "(" << int(p.c0) << "," << int(p.c1) << "," << int(p.c2) << "): " << p.why;
    }
}

TEST(SkinRules, OnlyRegionValue255IsClassified) {
    // Columns: skin under 254, non-skin under 254, non-skin under 255, skin under 255.
    SkinImage image(4, 1, 200, 100, 50);
    // Clearing c0 turns these two columns into (0, 100, 50), which is not skin.
    image.pixels[3 * 1] = image.pixels[3 * 2] = 0;
    image.region = {254, 254, 255, 255};
    // Each starting value differs from what classification would write there: column 1 would drop
    // from 255 to 0 if its region value 254 were accepted, and columns 2 and 3 must both flip.
    image.mask = {kUntouched, 255, 255, 0};
    ASSERT_EQ(image.run(0, 0), 0);
    EXPECT_EQ(image.mask, (std::vector<uint8_t>{kUntouched, 255, 0, 255}));
}

struct RowRange {
    int first, end;
    int classifiedFrom, classifiedTo;  // rows written, [from, to)
};
std::ostream& operator<<(std::ostream& os, const RowRange& r) { return os << "rows " << r.first << ".." << r.end; }

class SkinRows : public ::testing::TestWithParam<RowRange> {};

TEST_P(SkinRows, OnlySelectedRowsAreWritten) {
    const RowRange range = GetParam();
    // Every pixel is skin and the region is 255 throughout, so a row turns to 255 if it is visited
    // and keeps 77 if it is not.
    SkinImage image(8, 30, 200, 100, 50);
    EXPECT_EQ(image.run(range.first, range.end), 0);
    for (int r = 0; r < image.rows; ++r) {
        const bool selected = r >= range.classifiedFrom && r < range.classifiedTo;
        for (int c = 0; c < image.width; ++c) EXPECT_EQ(image.at(r, c), selected ? 255 : kUntouched) << r << "," << c;
    }
}

// Only the pair 0, 0 means all rows: 5, 0 selects nothing, and 0, 1 is just the first row.
// Reversed ranges, and those starting past row 30, also write nothing, yet still return 0.
INSTANTIATE_TEST_SUITE_P(SkinRules, SkinRows,
                         ::testing::Values(RowRange{0, 0, 0, 30}, RowRange{10, 20, 10, 20}, RowRange{5, 0, 0, 0},
                                           RowRange{20, 10, 0, 0}, RowRange{0, 1, 0, 1},
                                           // Ranges reaching outside the image are cut to it.
                                           RowRange{-5, 3, 0, 3}, RowRange{25, 40, 25, 30},
                                           RowRange{-10, 100, 0, 30}, RowRange{31, 40, 0, 0}));

TEST(SkinRules, NullPointersAndEmptyWidth) {
    SkinImage image(8, 4, 200, 100, 50);
    // A null mask or null pixels give 1, whereas a zero or negative width counts as an empty image
    // and gives 0. The calls share one image, so the final check covers them together.
    EXPECT_EQ(lumetra::detectSkinRGB(image.pixels.data(), 8, 4, nullptr, 0, 0, image.region.data()), 1);
    EXPECT_EQ(lumetra::detectSkinRGB(nullptr, 8, 4, image.mask.data(), 0, 0, image.region.data()), 1);
    EXPECT_EQ(lumetra::detectSkinRGB(image.pixels.data(), 0, 4, image.mask.data(), 0, 0, image.region.data()), 0);
    EXPECT_EQ(lumetra::detectSkinRGB(image.pixels.data(), -3, 4, image.mask.data(), 0, 0, image.region.data()), 0);
    EXPECT_TRUE(std::all_of(image.mask.begin(), image.mask.end(), [](uint8_t b) { return b == kUntouched; }));
}
