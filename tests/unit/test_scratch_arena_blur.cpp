// Scratch arena blocks and the in-place k x k box blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "imageutil/BoxBlur.h"
#include "imageutil/ScratchArena.h"

namespace {

// Frees the arena whatever the test does.
struct Arena {
    lumetra::SScratchArena record{};
    ~Arena() { lumetra::freeScratchArena(&record); }
};

bool isEmpty(const lumetra::SScratchArena& a) { return a.base == nullptr && a.capacity == 0 && a.used == 0; }

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// ---- Arena ----

struct ArenaType {
    int32_t type;
    uint32_t bytesPerPixel;
};
std::ostream& operator<<(std::ostream& os, const ArenaType& t) { return os << "type " << t.type; }

class ArenaCapacity : public ::testing::TestWithParam<ArenaType> {};

TEST_P(ArenaCapacity, BytesPerPixelOfTheType) {
    Arena arena;
    arena.record = {reinterpret_cast<uint8_t*>(0x1234), 99, 7};  // whatever the record held before
    ASSERT_EQ(lumetra::createScratchArena(256, 256, &arena.record, GetParam().type), 0);
    EXPECT_NE(arena.record.base, nullptr);
    EXPECT_EQ(arena.record.capacity, 256u * 256u * GetParam().bytesPerPixel);
    EXPECT_EQ(arena.record.used, 0u);
    lumetra::freeScratchArena(&arena.record);
    EXPECT_TRUE(isEmpty(arena.record));
}

INSTANTIATE_TEST_SUITE_P(ScratchArena, ArenaCapacity,
                         ::testing::Values(ArenaType{0, 45}, ArenaType{1, 12}, ArenaType{2, 6}, ArenaType{3, 4},
                                           ArenaType{-1, 4}));

TEST(ScratchArena, SizeWithTopBitSetLeavesAnEmptyRecord) {
    // 8000 x 45 x 6000 = 2,160,000,000: the top bit of the 32-bit size is set.
    Arena arena;
    arena.record = {reinterpret_cast<uint8_t*>(0x1234), 99, 7};
    EXPECT_EQ(lumetra::createScratchArena(6000, 8000, &arena.record, 0), -1);
    EXPECT_TRUE(isEmpty(arena.record));
    EXPECT_EQ(lumetra::allocScratch(&arena.record, 1), nullptr);
    EXPECT_EQ(lumetra::allocScratch(&arena.record, 0), nullptr);
    lumetra::freeScratchArena(&arena.record);
    EXPECT_TRUE(isEmpty(arena.record));
}

TEST(ScratchArena, SizeWrapsModulo2To32) {
    // 65536 x 4 x 16385 = 2^32 + 2^18: wraps to 262,144 bytes.
    Arena arena;
    ASSERT_EQ(lumetra::createScratchArena(16385, 65536, &arena.record, 3), 0);
    EXPECT_EQ(arena.record.capacity, 262144u);
}

TEST(ScratchArena, ExactFitSucceedsAndOneByteMoreFails) {
    Arena arena;
    ASSERT_EQ(lumetra::createScratchArena(16, 16, &arena.record, 3), 0);  // 1024 bytes
    ASSERT_NE(lumetra::allocScratch(&arena.record, 5), nullptr);           // leaves the next block unaligned
    const uintptr_t cur = address(arena.record.base + arena.record.used);
    const uint32_t gap = static_cast<uint32_t>((64 - cur % 64) % 64);
    const uint32_t left = arena.record.capacity - arena.record.used - gap;
    const lumetra::SScratchArena before = arena.record;

    EXPECT_EQ(lumetra::allocScratch(&arena.record, left + 1), nullptr);
    // A size so large that a 32-bit sum would wrap to a small number.
    EXPECT_EQ(lumetra::allocScratch(&arena.record, UINT32_MAX - arena.record.used - gap + 2), nullptr);
    EXPECT_EQ(lumetra::allocScratch(&arena.record, UINT32_MAX), nullptr);
    EXPECT_EQ(arena.record.base, before.base);
    EXPECT_EQ(arena.record.used, before.used);
    EXPECT_EQ(arena.record.capacity, before.capacity);

    void* block = lumetra::allocScratch(&arena.record, left);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(address(block), cur + gap);
    EXPECT_EQ(arena.record.used, arena.record.capacity);
}

TEST(ScratchArena, BlocksAreAlignedZeroedAndDisjoint) {
    Arena arena;
    ASSERT_EQ(lumetra::createScratchArena(32, 32, &arena.record, 2), 0);  // 6144 bytes
    std::memset(arena.record.base, 0xCD, arena.record.capacity);

    struct Span {
        uintptr_t begin, end;
    };
    std::vector<Span> spans;
    for (uint32_t size : {1u, 100u, 63u, 64u, 1000u, 7u, 0u, 129u}) {
        uint8_t* const cur = arena.record.base + arena.record.used;
        const uint32_t usedBefore = arena.record.used;
        auto* block = static_cast<uint8_t*>(lumetra::allocScratch(&arena.record, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(address(block) % 64, 0u) << size;
        ASSERT_GE(block, cur);
        ASSERT_LT(block - cur, 64);
        EXPECT_EQ(arena.record.used, usedBefore + static_cast<uint32_t>(block - cur) + size);
        EXPECT_TRUE(std::all_of(cur, block + size, [](uint8_t b) { return b == 0; })) << "gap or block " << size;
        for (const Span& s : spans) EXPECT_TRUE(address(block) >= s.end || address(block) + size <= s.begin);
        spans.push_back({address(block), address(block) + size});
    }
    // Bytes past the last block are not cleared.
    EXPECT_EQ(arena.record.base[arena.record.used], 0xCD);
}

// ---- Box blur ----

namespace {

using Image = std::vector<uint8_t>;

// Independent blur: double window sums, means at the pixels h from every
// edge, every other pixel the mean of the nearest such pixel.
Image referenceBlur(const Image& in, int k, int rows, int cols) {
    const int h = k >> 1;
    auto meanAt = [&](int r, int c) {
        double sum = 0.0;
        for (int dr = 0; dr < k; ++dr)
            for (int dc = 0; dc < k; ++dc) sum += in[(r - h + dr) * cols + (c - h + dc)];
        if (k == 15) return static_cast<uint8_t>(std::floor(sum / 225.0));
        // Other windows: float product with the float reciprocal, truncated.
        const float reciprocal = 1.0f / static_cast<float>(k * k);
        return static_cast<uint8_t>(static_cast<int>(static_cast<float>(sum) * reciprocal));
    };
    Image out(in.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            out[r * cols + c] = meanAt(std::clamp(r, h, rows - h - 1), std::clamp(c, h, cols - h - 1));
    return out;
}

Image randomImage(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Image image(static_cast<size_t>(rows) * cols);
    for (uint8_t& p : image) p = static_cast<uint8_t>(byte(gen));
    return image;
}

// Blurs with a fresh arena as the mask builder makes it.
Image blurred(Image image, int k, int rows, int cols) {
    Arena arena;
    EXPECT_EQ(lumetra::createScratchArena(rows, cols, &arena.record, 0), 0);
    lumetra::boxBlur(image.data(), k, rows, cols, &arena.record);
    return image;
}

// Pixels equal to `inside` in rows and columns [from, to], `outside` elsewhere.
void expectSquare(const Image& image, int side, int from, int to, uint8_t inside, uint8_t outside) {
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const bool in = r >= from && r <= to && c >= from && c <= to;
            ASSERT_EQ(image[r * side + c], in ? inside : outside) << r << "," << c;
        }
}

}  // namespace

TEST(BoxBlur, UniformImageKeepsItsValue) {
    for (uint8_t value : {0, 1, 77, 128, 224, 254, 255}) {
        const Image out = blurred(Image(256 * 256, value), 15, 256, 256);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [value](uint8_t p) { return p == value; })) << int(value);
    }
}

TEST(BoxBlur, SinglePixelSpreadsToItsWindow) {
    Image centre(256 * 256, 0);
    centre[100 * 256 + 100] = 255;
    expectSquare(blurred(centre, 15, 256, 256), 256, 93, 107, 1, 0);

    // At the corner only the mean at (7, 7) sees it; the borders spread it.
    Image corner(256 * 256, 0);
    corner[0] = 255;
    expectSquare(blurred(corner, 15, 256, 256), 256, 0, 7, 1, 0);
}

struct BlurCase {
    int k, rows, cols;
    unsigned seed;
};
std::ostream& operator<<(std::ostream& os, const BlurCase& b) {
    return os << "k " << b.k << " " << b.rows << "x" << b.cols;
}

class BoxBlurReference : public ::testing::TestWithParam<BlurCase> {};

TEST_P(BoxBlurReference, MatchesIndependentBlurBitForBit) {
    const BlurCase b = GetParam();
    const Image in = randomImage(b.rows, b.cols, b.seed);
    EXPECT_EQ(blurred(in, b.k, b.rows, b.cols), referenceBlur(in, b.k, b.rows, b.cols));
}

INSTANTIATE_TEST_SUITE_P(BoxBlur, BoxBlurReference,
                         ::testing::Values(BlurCase{15, 256, 256, 1}, BlurCase{15, 256, 256, 2},
                                           BlurCase{15, 31, 40, 3}, BlurCase{15, 15, 15, 4},
                                           BlurCase{15, 16, 300, 5}, BlurCase{15, 300, 16, 6},
                                           BlurCase{3, 31, 40, 7}, BlurCase{5, 17, 23, 8}));

TEST(BoxBlur, ImageBelowTheWindowOnlyCopiesBorders) {
    // 8 x 8 with k = 15: no mean; the row step makes every row a copy of row 7,
    // then columns 0..6 take pixel (7, 7) and column 7 takes pixel (7, 0).
    const Image in = randomImage(8, 8, 9);
    const Image out = blurred(in, 15, 8, 8);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 7; ++c) EXPECT_EQ(out[r * 8 + c], in[7 * 8 + 7]) << r << "," << c;
        EXPECT_EQ(out[r * 8 + 7], in[7 * 8 + 0]) << r;
    }
}

struct UnchangedCase {
    int k, rows, cols;
    const char* why;
};
std::ostream& operator<<(std::ostream& os, const UnchangedCase& u) { return os << u.why; }

class BoxBlurUnchanged : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(BoxBlurUnchanged, ImageIsLeftAsItWas) {
    const UnchangedCase u = GetParam();
    const Image in = randomImage(u.rows, u.cols, 11);
    EXPECT_EQ(blurred(in, u.k, u.rows, u.cols), in) << u.why;
}

INSTANTIATE_TEST_SUITE_P(BoxBlur, BoxBlurUnchanged,
                         ::testing::Values(UnchangedCase{1, 256, 256, "k = 1: every mean is its pixel"},
                                           UnchangedCase{0, 64, 64, "k = 0"}, UnchangedCase{-15, 64, 64, "k < 0"},
                                           UnchangedCase{15, 7, 64, "fewer than h + 1 rows"},
                                           UnchangedCase{15, 64, 7, "fewer than h + 1 columns"}));

TEST(BoxBlur, ArenaWithoutRoomForTheTableLeavesTheImage) {
    // The table needs (256 x 8 + 8) x 257 = 528,392 bytes; this arena holds 526,336.
    const Image in = randomImage(256, 256, 12);
    Image image = in;
    Arena small;
    ASSERT_EQ(lumetra::createScratchArena(256, 514, &small.record, 3), 0);
    lumetra::boxBlur(image.data(), 15, 256, 256, &small.record);
    EXPECT_EQ(image, in);
    EXPECT_EQ(small.record.used, 0u);

    Arena empty;
    lumetra::boxBlur(image.data(), 15, 256, 256, &empty.record);
    EXPECT_EQ(image, in);
}
