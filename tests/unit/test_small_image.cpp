// The mask road's small image: its size, its pixels at each turn, the
// refusals of sizes that cannot be made, and the lines logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <libyuv/scale.h>

#include "detect/QRXFaceDetect.h"
#include "imageutil/ScaleRotatePlane.h"
#include "platform/WorkingMemory.h"
#include "support/LogCapture.h"

using namespace lumetra_test;

namespace {

// A luma-only frame of `stride` x `height` bytes with distinct-looking content.
struct LumaFrame {
    // info.plane[0] points into this vector, so the frame must outlive every use of info, and the
    // vector must not be resized after construction.
    std::vector<uint8_t> bytes;
    _tag_utils_IMAGEINFO info{};

    // Only info.width takes the width; the buffer is laid out by stride. The fill runs over the
    // padding columns too, so reading them yields picture content and not zeros.
    LumaFrame(uint32_t width, uint32_t stride, uint32_t height, int rotation)
        : bytes(static_cast<size_t>(stride) * height) {
        // The cast keeps the low byte. Row 1, column 2 gives (31 + 34) ^ (1 * 2) = 65 ^ 2 = 67.
        // The r * c term keeps rows from being plain shifted copies of each other.
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < stride; ++c)
                bytes[static_cast<size_t>(r) * stride + c] = static_cast<uint8_t>((r * 31u + c * 17u) ^ (r * c));
        info.format = 6;
        info.width = width;
        info.height = height;
        info.plane[0] = bytes.data();
        info.stride[0] = stride;
        info.rotation = rotation;
    }
    uint8_t at(uint32_t r, uint32_t c) const { return bytes[static_cast<size_t>(r) * info.stride[0] + c]; }
};

// Frees the small plane the detector hands out.
struct SmallImage {
    _tag_utils_IMAGEINFO info{};
    // Runs on every exit from the scope, so an ASSERT that returns early still releases the plane.
    // Pass the struct by reference, as bytesOf does: a copy would hold the same pointer and
    // release it again.
    ~SmallImage() { lumetra::workingFree(info.plane[0]); }
    uint8_t at(uint32_t r, uint32_t c) const { return info.plane[0][static_cast<size_t>(r) * info.stride[0] + c]; }
};

// The upright picture as the turn must give it, from the plane before the
// turn (w0 x h0): clockwise by `rotation`.
std::vector<uint8_t> turnByHand(const std::vector<uint8_t>& plane, int w0, int h0, int rotation) {
    const bool quarter = rotation == 90 || rotation == 270;
    // A quarter turn swaps the sides, so r then runs over the old columns and c over the old rows.
    // That keeps sr below h0 and sc below w0 in the formulas below.
    const int outW = quarter ? h0 : w0;
    const int outH = quarter ? w0 : h0;
    std::vector<uint8_t> out(static_cast<size_t>(outW) * outH);
    for (int r = 0; r < outH; ++r) {
        for (int c = 0; c < outW; ++c) {
            // Rotation 0 keeps these starting values and is a plain copy. On a 6 x 4 plane turned
            // by 90, output (0, 0) reads source row 4 - 1 - 0 = 3, column 0, and output (1, 0)
            // reads row 3, column 1.
            int sr = r, sc = c;
            if (rotation == 90) sr = h0 - 1 - c, sc = r;         // first row: first column, bottom up
            if (rotation == 180) sr = h0 - 1 - r, sc = w0 - 1 - c;  // first row: last row, right to left
            if (rotation == 270) sr = c, sc = w0 - 1 - r;         // first row: last column, top down
            out[static_cast<size_t>(r) * outW + c] = plane[static_cast<size_t>(sr) * w0 + sc];
        }
    }
    return out;
}

// Takes stride x height bytes, so it equals the tightly packed result of turnByHand only while the
// small image's stride is its width.
std::vector<uint8_t> bytesOf(const SmallImage& small) {
    return std::vector<uint8_t>(small.info.plane[0],
                                small.info.plane[0] + static_cast<size_t>(small.info.stride[0]) * small.info.height);
}

class SmallImageTest : public ::testing::Test {
protected:
    // Prints the detector's address with the same %p form that the log line is expected to carry,
    // so the text can be compared without knowing the address.
    std::string pointerText() const {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(&detector));
        return text;
    }

    // GoogleTest builds a new fixture for each test, so a size set in one test does not reach the
    // next. Tests that set none rely on the default giving a width of 512.
    CQRXFaceDetect detector;
};

}  // namespace

TEST_F(SmallImageTest, SizeFollowsSmallSizeStrideHeightAndTurn) {
    struct Case {
        uint32_t stride, height;
        int rotation;
        int32_t smallSize;
        uint32_t w, h;
    };
    // The upright width becomes smallSize and the height follows the ratio, cut down to an even
    // number. For 640 x 480 at 300, 480 * 300 / 640 = 225 is expected as 224; at 90 degrees and
    // 512, 640 * 512 / 480 = 682.7 gives 682. The width may stay odd, as 257 shows.
    const Case cases[] = {
        {1920, 1080, 0, 512, 512, 288},   {1920, 1080, 180, 512, 512, 288}, {1920, 1080, 90, 512, 512, 910},
        {1920, 1080, 270, 512, 512, 910}, {640, 480, 0, 512, 512, 384},     {640, 480, 180, 512, 512, 384},
        {640, 480, 90, 512, 512, 682},    {640, 480, 270, 512, 512, 682},   {640, 480, 0, 300, 300, 224},
        {656, 656, 0, 512, 512, 510},  // 511.99997 in float, not 512
        {512, 288, 0, 512, 512, 288},     {288, 512, 90, 512, 512, 288},
        // smallSize must exceed 256 to be used; there is no upper bound.
        {640, 480, 0, 256, 512, 384},     {640, 480, 0, 257, 257, 192},     {640, 480, 0, 0, 512, 384},
        {640, 480, 0, -5, 512, 384},      {640, 480, 0, 1000, 1000, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stride << "x" << c.height << " rot " << c.rotation << " size "
                                        << c.smallSize);
        // One detector serves all rows, so the order matters: size 0 comes right after 257 and
        // must give 512, which shows that an unusable size does not leave the previous one in
        // force.
        detector.setFaceDetectParam(c.smallSize, 1.0f / 15.0f);
        LumaFrame frame(c.stride, c.stride, c.height, c.rotation);
        SmallImage small;
        LogCapture log;
        EXPECT_EQ(detector.setSmallImg(frame.info, small.info), 0);
        ASSERT_NE(small.info.plane[0], nullptr);
        EXPECT_EQ(small.info.width, c.w);
        EXPECT_EQ(small.info.height, c.h);
        EXPECT_EQ(small.info.stride[0], c.w);
        EXPECT_EQ(small.info.rotation, c.rotation);  // copied, though the plane is upright

        // Fatal on purpose, because the next line indexes the first entry.
        ASSERT_EQ(log.lines().size(), 1u);
        const LogLine& line = log.lines()[0];
        EXPECT_EQ(line.priority, 6);
        EXPECT_EQ(line.tag, "QRXglowkit");
        const std::string head = "setSmallImg 320 " + pointerText() + " use time ";
        const std::string tail = " ms src wxh=[" + std::to_string(c.stride) + " x " + std::to_string(c.height) +
                                 "] degree=" + std::to_string(c.rotation);
        // The time varies from run to run, so the fixed head and tail are cut off and the rest
        // must be digits. Demanding strictly more than head plus tail ensures at least one digit
        // and keeps the length subtraction below from wrapping.
        ASSERT_GT(line.text.size(), head.size() + tail.size());
        EXPECT_EQ(line.text.substr(0, head.size()), head);
        EXPECT_EQ(line.text.substr(line.text.size() - tail.size()), tail);
        const std::string ms = line.text.substr(head.size(), line.text.size() - head.size() - tail.size());
        EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << ms;
    }
}

TEST_F(SmallImageTest, UnscaledFrameIsCopiedOrTurned) {
    for (const int rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        // 512 x 288 at 0, 288 x 512 at 90: both give 512 x 288 without scaling.
        const uint32_t stride = rotation == 0 ? 512 : 288;
        // At 90 degrees the 288 x 512 frame stands upright as 512 x 288, already the target size,
        // so the result must match the source bytes exactly, with no filter involved.
        const uint32_t height = rotation == 0 ? 288 : 512;
        LumaFrame frame(stride, stride, height, rotation);
        SmallImage small;
        ASSERT_EQ(detector.setSmallImg(frame.info, small.info), 0);
        ASSERT_EQ(small.info.width, 512u);
        ASSERT_EQ(small.info.height, 288u);
        EXPECT_EQ(bytesOf(small),
                  turnByHand(frame.bytes, static_cast<int>(stride), static_cast<int>(height), rotation));
    }
}

TEST_F(SmallImageTest, ScaledFrameMatchesLinearScaleThenTurn) {
    struct Case {
        uint32_t width, stride, height;
        int rotation;
    };
    // The last two rows are wider in stride than in width: the padding
    // columns are image content and the size follows the stride.
    const Case cases[] = {{640, 640, 480, 0},   {640, 640, 480, 90}, {640, 640, 480, 180},
                          {640, 640, 480, 270}, {600, 656, 480, 0},  {600, 656, 480, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "/" << c.stride << "x" << c.height << " rot " << c.rotation);
        LumaFrame frame(c.width, c.stride, c.height, c.rotation);
        SmallImage small;
        ASSERT_EQ(detector.setSmallImg(frame.info, small.info), 0);
        ASSERT_NE(small.info.plane[0], nullptr);
        const bool quarter = c.rotation == 90 || c.rotation == 270;
        // Scaling comes before the turn, so the sides are swapped back to get the scaler's target.
        // For 640 x 480 at 90 the small image is 512 x 682 and the scaler must produce 682 x 512.
        const int w0 = static_cast<int>(quarter ? small.info.height : small.info.width);
        const int h0 = static_cast<int>(quarter ? small.info.width : small.info.height);
        // At 0 degrees 480 * 512 / 656 = 374.6 gives 374; at 90 degrees 656 * 512 / 480 = 699.7 is
        // cut to 699 and then to the even 698. A width of 600 would give other heights.
        if (c.stride == 656) {  // from the stride, not the width
            EXPECT_EQ(small.info.width, 512u);
            EXPECT_EQ(small.info.height, quarter ? 698u : 374u);
        }
        std::vector<uint8_t> scaled(static_cast<size_t>(w0) * h0);
        // The stride is passed as the source width as well, which brings the padding columns into
        // the picture. The filter must be the one the detector uses, since the bytes are compared
        // exactly.
        libyuv::ScalePlane(frame.bytes.data(), static_cast<int>(c.stride), static_cast<int>(c.stride),
                           static_cast<int>(c.height), scaled.data(), w0, w0, h0, libyuv::kFilterLinear);
        EXPECT_EQ(bytesOf(small), turnByHand(scaled, w0, h0, c.rotation));
    }
}

// The turns on a 6 x 4 plane with distinct values, straight through the
// scaler-and-turn routine (no scaling: the sizes agree).
TEST(ScaleRotatePlane, TurnsWithoutScaling) {
    // The tens digit is the row counted from 1 and the units digit the column, so 43 in a table
    // below is the fourth row, column 3.
    std::vector<uint8_t> source(24);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) source[static_cast<size_t>(r) * 6 + c] = static_cast<uint8_t>((r + 1) * 10 + c);
    struct Case {
        int rotation;
        uint32_t width, height;  // of the destination
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, 6, 4, {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 40, 41, 42, 43, 44, 45}},
        {180, 6, 4, {45, 44, 43, 42, 41, 40, 35, 34, 33, 32, 31, 30, 25, 24, 23, 22, 21, 20, 15, 14, 13, 12, 11, 10}},
        {90, 4, 6, {40, 30, 20, 10, 41, 31, 21, 11, 42, 32, 22, 12, 43, 33, 23, 13, 44, 34, 24, 14, 45, 35, 25, 15}},
        {270, 4, 6, {15, 25, 35, 45, 14, 24, 34, 44, 13, 23, 33, 43, 12, 22, 32, 42, 11, 21, 31, 41, 10, 20, 30, 40}},
    };
    lumetra::SUtilsImage src{};
    src.width = 6;
    src.height = 4;
    src.plane[0] = source.data();
    src.stride[0] = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // 0xEE is 238, outside the source values 10 to 45, so a write past the 24 bytes shows up
        // in the guard.
        std::vector<uint8_t> plane(24 + 8, 0xEE);  // 8 guard bytes past the plane
        lumetra::SUtilsImage dst{};
        dst.width = c.width;
        dst.height = c.height;
        dst.plane[0] = plane.data();
        dst.stride[0] = c.width;
        EXPECT_EQ(lumetra::scaleRotatePlane(src, dst, c.rotation), 0);
        EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + 24), c.expected);
        EXPECT_EQ(std::vector<uint8_t>(plane.begin() + 24, plane.end()), std::vector<uint8_t>(8, 0xEE));
    }
}

TEST_F(SmallImageTest, UnmakeableSmallImageIsRefused) {
    struct Case {
        const char* name;
        uint32_t stride, height;
        int32_t smallSize;
        bool withPlane;
    };
    // First row: 2 * 512 / 1932 = 0.53, which truncates to no rows. Third row: 65537 wide and
    // 65536 high after the even cut is 2^32 + 65536 bytes, which in 32 bits would look like a
    // harmless 65536, so the size has to be computed wider.
    const Case cases[] = {
        {"far wider than tall: no rows", 1932, 2, 512, true},
        {"over 2^31 bytes", 1920, 1080, 100000, true},
        {"product wraps in 32 bits to 65536", 1, 1, 65537, true},
        {"height beyond int32", 1, 0xFFFFFFFFu, 512, true},
        {"no luma plane", 640, 480, 512, false},
        {"zero stride", 0, 480, 512, true},
        {"zero height", 640, 0, 512, true},
    };
    // Gives frames without real bytes a non-null plane, so they are refused for their size and not
    // for a missing plane. The zero stride and zero height rows need it too, as their vector is
    // empty.
    uint8_t pixel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector.setFaceDetectParam(c.smallSize, 1.0f / 15.0f);
        // Only frames small enough to hold get real bytes; the others are
        // refused before any row is read.
        const bool real = static_cast<uint64_t>(c.stride) * c.height <= (1u << 22);
        // Built at 1 x 1 when the frame is too large to hold; the lines below then overwrite the
        // geometry with the values under test.
        LumaFrame frame(c.stride, real ? c.stride : 1, real ? c.height : 1, 0);
        frame.info.stride[0] = c.stride;
        frame.info.height = c.height;
        frame.info.plane[0] = c.withPlane ? (real && !frame.bytes.empty() ? frame.bytes.data() : &pixel) : nullptr;
        _tag_utils_IMAGEINFO small{};
        // Non-zero starting values, so the zeros expected below prove that the refusal clears the
        // output and does not merely leave it alone.
        small.width = 7;
        small.height = 7;
        small.stride[0] = 7;
        LogCapture log;
        EXPECT_EQ(detector.setSmallImg(frame.info, small), 2);
        EXPECT_EQ(small.plane[0], nullptr);
        EXPECT_EQ(small.width, 0u);
        EXPECT_EQ(small.height, 0u);
        EXPECT_EQ(small.stride[0], 0u);
        ASSERT_EQ(log.lines().size(), 1u);  // the refusal in place of the timing line
        EXPECT_EQ(log.lines()[0].priority, 6);
        EXPECT_EQ(log.lines()[0].tag, "QRXglowkit");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(log.lines()[0].text.rfind("setSmallImg 320 small image ", 0), 0u) << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find(" refused "), std::string::npos) << log.lines()[0].text;
    }
}
