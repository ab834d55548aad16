// The embedded shape model: its streams, the unpacked layout and its ranges.
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "data/EmbeddedShapeModel.h"
#include "landmark/QRXLandMarkDetect.h"
#include "landmark/ShapeModelUnpack.h"
#include "support/LogCapture.h"

using namespace lumetra;

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using ModelBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

ModelBuffer newModelBuffer() { return ModelBuffer(static_cast<uint8_t*>(std::malloc(kUnpackedModelBytes))); }

std::pair<int32_t, int32_t> range(const int32_t* v, size_t n, size_t step = 1) {
    int32_t lo = v[0], hi = v[0];
    for (size_t i = 0; i < n; i += step) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    return {lo, hi};
}

}  // namespace

TEST(ShapeModel, EmbeddedStreamsAreSixtyFourMebibyteZlibStreams) {
    const uint8_t* in = lumetra_shape_model_zlib;
    size_t left = embeddedShapeModelSize();
    std::vector<uint8_t> out(1 << 20);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ASSERT_NE(d, nullptr);
    int streams = 0;
    size_t total = 0;
    while (left > 0) {
        ASSERT_GE(left, 2u);
        EXPECT_EQ(in[0], 0x78);
        EXPECT_EQ(in[1], 0xDA);
        size_t consumed = 0, produced = 0;
        ASSERT_EQ(libdeflate_zlib_decompress_ex(d, in, left, out.data(), out.size(), &consumed, &produced),
                  LIBDEFLATE_SUCCESS);
        EXPECT_EQ(produced, streams < 63 ? size_t{1} << 20 : size_t{210256}) << "stream " << streams;
        in += consumed;
        left -= consumed;
        total += produced;
        ++streams;
    }
    libdeflate_free_decompressor(d);
    EXPECT_EQ(streams, 64);
    EXPECT_EQ(total, kUnpackedModelBytes);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(lumetra_split_thresholds_end) -
                  reinterpret_cast<const uint8_t*>(lumetra_split_thresholds),
              450000);
}

TEST(ShapeModel, UnpackFillsTheRecordAtTheLayoutOffsets) {
    ModelBuffer buffer = newModelBuffer();
    SLandMarkModel model{};
    ASSERT_EQ(unpackLandMarkModel(buffer.get(), &model), 0);
    const uint8_t* base = buffer.get();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.splitIndexA), base + 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.splitIndexB), base + 450000);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.featureAnchor), base + 900000);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.meanShape), base + 930000);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.leafDelta), base + 930544);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(model.featureOffset), base + 66210544);
    EXPECT_EQ(model.splitThreshold, lumetra_split_thresholds);

    // The value ranges of the model the library carries.
    EXPECT_EQ(range(model.meanShape, 136, 2), std::make_pair(120, 3975));
    EXPECT_EQ(range(model.meanShape + 1, 135, 2), std::make_pair(666, 4381));
    EXPECT_EQ(range(model.leafDelta, size_t{kModelTrees} * 16 * 136), std::make_pair(-247, 247));
    EXPECT_EQ(range(model.leafDelta, size_t{1500} * 16 * 136), std::make_pair(-164, 236));
    EXPECT_EQ(range(model.featureOffset, 15000), std::make_pair(-742, 764));
    EXPECT_EQ(range(model.featureAnchor, 7500), std::make_pair(0, 67));
    EXPECT_EQ(range(model.splitIndexA, 112500), std::make_pair(0, 499));
    for (size_t i = 0; i < 112500; ++i) {
        ASSERT_NE(model.splitIndexA[i], model.splitIndexB[i]) << i;
        const float t = model.splitThreshold[i];
        ASSERT_TRUE(t > -64.0f && t < 64.0f && t != std::trunc(t)) << i;
    }
    // The landmark numbering: chin (8) lowest on the jaw, eye 36-41 left of 42-47.
    const int32_t* m = model.meanShape;
    for (int p = 0; p <= 16; ++p) EXPECT_LE(m[2 * p + 1], m[2 * 8 + 1]);
    EXPECT_LT(m[2 * 36], m[2 * 45]);
    EXPECT_LT(m[2 * 0], m[2 * 16]);
}

TEST(ShapeModel, DamagedStreamFailsWithoutWritingTheRecord) {
    const size_t n = embeddedShapeModelSize();
    std::vector<uint8_t> packed(lumetra_shape_model_zlib, lumetra_shape_model_zlib + n);
    struct Case {
        const char* name;
        size_t length;
        size_t flip;  // byte to damage, or n for none
    };
    const Case cases[] = {
        {"first header byte", n, 0},
        {"deep inside the data", n, n / 2},
        {"last trailer byte", n, n - 1},
        {"truncated", n - 100, n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = packed;
        if (c.flip < n) damaged[c.flip] ^= 0x5A;
        ModelBuffer buffer = newModelBuffer();
        SLandMarkModel model{};
        std::memset(&model, 0, sizeof(model));
        EXPECT_EQ(unpackLandMarkModelFrom(damaged.data(), c.length, lumetra_split_thresholds, buffer.get(), &model),
                  -1);
        EXPECT_EQ(model.meanShape, nullptr);
        EXPECT_EQ(model.splitThreshold, nullptr);
    }
}

TEST(ShapeModel, OutputThatWouldPassTheBufferEndFails) {
    // The model twice over: the second copy has no room left.
    const size_t n = embeddedShapeModelSize();
    std::vector<uint8_t> doubled(lumetra_shape_model_zlib, lumetra_shape_model_zlib + n);
    doubled.insert(doubled.end(), lumetra_shape_model_zlib, lumetra_shape_model_zlib + n);
    ModelBuffer buffer = newModelBuffer();
    SLandMarkModel model{};
    EXPECT_EQ(unpackLandMarkModelFrom(doubled.data(), doubled.size(), lumetra_split_thresholds, buffer.get(), &model),
              -1);
    EXPECT_EQ(model.meanShape, nullptr);
}

TEST(ShapeModel, InitUnpacksSilentlyAndRepeatedInitHoldsOneModel) {
    CQRXLandMarkDetect detector;
    EXPECT_EQ(detector.shapeModel.meanShape, nullptr);
    lumetra_test::LogCapture log;
    ASSERT_EQ(detector.Init(), 0);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(detector.shapeModel.meanShape), detector.modelData + 930000);
    detector.faceStates[9].hasLandMarks = 1;
    ASSERT_EQ(detector.Init(), 0);  // the first buffer is freed (LeakSanitizer checks)
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(detector.shapeModel.meanShape), detector.modelData + 930000);
    EXPECT_EQ(detector.faceStates[9].hasLandMarks, 1);
}
