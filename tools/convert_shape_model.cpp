// convert_shape_model: turns dlib's 68-point shape predictor into the data the
// library embeds (data/shape_model_data.S).
//
//   convert_shape_model <input.dat> <out_model.zlib> <out_thresholds.f32>
//
// out_model.zlib   the unpacked model layout (little-endian int32 tables,
//                  landmark/ShapeModelLayout.h, the header the library reads
//                  it with), cut into 1 MiB chunks, each compressed into its
//                  own zlib stream with libdeflate level 12, concatenated.
// out_thresholds   112,500 little-endian float32 split thresholds, unchanged
//                  from dlib, index tree * 15 + node.
//
// Normalised shape values are stored as (int32_t)(v * 4096.0f). The loader
// relies on the exact table sizes and value ranges of this one model, so any
// other model is refused rather than converted. Nothing is written unless the
// whole conversion, including a decompression round trip, succeeds.
//
// Build: tools/regenerate_shape_model.sh

#include <dlib/image_processing/shape_predictor.h>
#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "landmark/ShapeModelLayout.h"

namespace {

using namespace lumetra;  // the table layout the library reads

using dlib::impl::regression_tree;
using dlib::impl::split_feature;

// A power of two, so the multiplication only shifts the float's exponent and the later cast to
// int32_t is the one place where precision is lost.
constexpr float kScale = 4096.0f;

constexpr size_t kChunkSize = size_t{1} << 20;
constexpr int kCompressionLevel = 12;

// Every refusal ends here. The exception reaches main, which prints the text and returns 1.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

template <typename T>
void expectSize(const T& container, size_t expected, const std::string& what) {
    if (container.size() != expected) {
        fail(what + " has " + std::to_string(container.size()) + " entries, expected " +
             std::to_string(expected));
    }
}

// The outer index of the three lists is the cascade stage. Within a stage, anchorIdx[s][i] and
// deltas[s][i] describe the same feature i, and the trees' idx1 and idx2 refer to those feature
// numbers.
struct Model {
    dlib::matrix<float, 0, 1> initialShape;
    std::vector<std::vector<regression_tree>> forests;
    std::vector<std::vector<unsigned long>> anchorIdx;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;
};

// Same member order as dlib's deserialize(shape_predictor&); read directly
// because shape_predictor keeps its members private.
Model readModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot open " + path);
    Model m;
    int version = 0;
    dlib::deserialize(version, in);
    if (version != 1) fail("unsupported shape_predictor version " + std::to_string(version));
    dlib::deserialize(m.initialShape, in);
    dlib::deserialize(m.forests, in);
    dlib::deserialize(m.anchorIdx, in);
    dlib::deserialize(m.deltas, in);
    // A file that parses but goes on afterwards is some other format or a damaged copy, so
    // leftover bytes are refused too.
    if (in.peek() != std::char_traits<char>::eof()) fail("trailing data after the model");
    return m;
}

// Must run before convert, which indexes every list with the layout constants and does no bounds
// checks of its own.
void checkShape(const Model& m) {
    // dlib's matrix reports its size as a signed long, hence the cast and a check apart from
    // expectSize.
    if (m.initialShape.size() != static_cast<long>(kModelShapeValues)) {
        fail("initial shape has " + std::to_string(m.initialShape.size()) + " values, expected " +
             std::to_string(kModelShapeValues));
    }
    // The outer lists are checked first because the loop below indexes all three by stage.
    expectSize(m.forests, kModelStages, "cascade list");
    expectSize(m.anchorIdx, kModelStages, "anchor list");
    expectSize(m.deltas, kModelStages, "delta list");
    for (size_t s = 0; s < kModelStages; ++s) {
        const std::string stage = "stage " + std::to_string(s);
        expectSize(m.forests[s], kTreesPerStage, stage + " forest");
        expectSize(m.anchorIdx[s], kFeaturesPerStage, stage + " anchors");
        expectSize(m.deltas[s], kFeaturesPerStage, stage + " deltas");
        for (unsigned long a : m.anchorIdx[s]) {
            if (a >= kModelLandMarks) fail(stage + ": anchor " + std::to_string(a) + " out of range");
        }
        for (size_t i = 0; i < kTreesPerStage; ++i) {
            const regression_tree& tree = m.forests[s][i];
            const std::string name = stage + " tree " + std::to_string(i);
            expectSize(tree.splits, kSplitsPerTree, name + " splits");
            expectSize(tree.leaf_values, kLeavesPerTree, name + " leaves");
            for (const auto& leaf : tree.leaf_values) {
                if (leaf.size() != static_cast<long>(kModelShapeValues)) {
                    fail(name + ": leaf has " + std::to_string(leaf.size()) + " values, expected " +
                         std::to_string(kModelShapeValues));
                }
            }
            for (const split_feature& f : tree.splits) {
                // A pair with equal indices would compare a pixel with itself: the difference is
                // always 0 and the split could only ever go one way.
                if (f.idx1 >= kFeaturesPerStage || f.idx2 >= kFeaturesPerStage || f.idx1 == f.idx2) {
                    fail(name + ": bad split feature pair " + std::to_string(f.idx1) + "," +
                         std::to_string(f.idx2));
                }
                // The loader relies on a threshold never equalling an integer
                // pixel difference and fitting in (-64, 64).
                const float t = f.thresh;
                // floor(t) == t finds whole numbers: 3.0 and 0.0 are refused, 3.5 passes. NaN and
                // the infinities are stopped by isfinite.
                if (!std::isfinite(t) || !(t > -64.0f && t < 64.0f) || std::floor(t) == t) {
                    fail(name + ": threshold " + std::to_string(t) +
                         " is not a non-integer inside (-64, 64)");
                }
            }
        }
    }
}

// Tracks the smallest and largest value seen, next to the extremes expected. lo and hi start at
// the opposite ends of int32_t, so the first value sets both, which is why add uses two separate
// ifs. With no values added, lo stays above hi and cannot match.
struct Range {
    const char* name;
    int32_t lo = std::numeric_limits<int32_t>::max();
    int32_t hi = std::numeric_limits<int32_t>::min();
    int32_t expectLo, expectHi;
    Range(const char* n, int32_t elo, int32_t ehi) : name(n), expectLo(elo), expectHi(ehi) {}
    void add(int32_t v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};

// The cast drops the fraction toward zero: 0.1 becomes 409.6 and is stored as 409, and -0.1 as
// -409. Rounding instead would shift many table values by one.
int32_t toFixed(float v) {
    // The bound is the largest float below 2^31. Because the comparison is negated, NaN is refused
    // as well.
    const float scaled = v * kScale;
    // Keep the cast defined; real values are tiny compared to this bound.
    if (!(std::fabs(scaled) < 2147483520.0f)) fail("value " + std::to_string(v) + " overflows");
    return static_cast<int32_t>(scaled);
}

// The offset counts bytes, and the buffer must already be large enough. Writing by shifts gives
// little-endian output whatever the byte order of the machine running the tool.
void putU32(std::vector<uint8_t>& buf, size_t offset, uint32_t v) {
    buf[offset + 0] = static_cast<uint8_t>(v);
    buf[offset + 1] = static_cast<uint8_t>(v >> 8);
    buf[offset + 2] = static_cast<uint8_t>(v >> 16);
    buf[offset + 3] = static_cast<uint8_t>(v >> 24);
}

// The conversion to unsigned is modulo 2^32, which keeps the two's complement pattern: -1 is
// written as four FF bytes.
void putI32(std::vector<uint8_t>& buf, size_t offset, int32_t v) {
    putU32(buf, offset, static_cast<uint32_t>(v));
}

struct Converted {
    std::vector<uint8_t> layout;
    std::vector<uint8_t> thresholds;
    std::vector<Range> ranges;
};

Converted convert(const Model& m) {
    Converted out;
    // Both buffers get their full size here, since the put functions write in place and never grow
    // them.
    out.layout.assign(kUnpackedModelBytes, 0);
    out.thresholds.assign(kSplitThresholdBytes, 0);

    // Exact extremes of a correct conversion of the 68-point model; anything
    // else means the conversion (or the input) is not what the loader expects.
    Range meanX("mean x", 120, 3975);
    Range meanY("mean y", 666, 4381);
    Range leafAll("leaf delta", -247, 247);
    Range leafEarly("leaf delta stages 0-2", -164, 236);
    Range offsets("feature offset", -742, 764);

    for (size_t s = 0; s < kModelStages; ++s) {
        for (size_t i = 0; i < kTreesPerStage; ++i) {
            // Trees are numbered through all stages, and e below numbers the splits the same way.
            // With 15 splits per tree, tree 2, node 3 is entry 33, at byte 132 of both index
            // tables and of the thresholds.
            const size_t t = s * kTreesPerStage + i;
            const regression_tree& tree = m.forests[s][i];
            for (size_t n = 0; n < kSplitsPerTree; ++n) {
                const split_feature& f = tree.splits[n];
                const size_t e = t * kSplitsPerTree + n;
                putI32(out.layout, kSplitIndexAOffset + e * 4, static_cast<int32_t>(f.idx1));
                putI32(out.layout, kSplitIndexBOffset + e * 4, static_cast<int32_t>(f.idx2));
                uint32_t bits;
                // Copies the float's bits without converting them, so the threshold stays exact;
                // putU32 then fixes the byte order.
                std::memcpy(&bits, &f.thresh, sizeof bits);
                putU32(out.thresholds, e * 4, bits);
            }
            for (size_t l = 0; l < kLeavesPerTree; ++l) {
                const auto& leaf = tree.leaf_values[l];
                for (size_t k = 0; k < kModelShapeValues; ++k) {
                    const int32_t v = toFixed(leaf(static_cast<long>(k)));
                    leafAll.add(v);
                    // These values are counted in leafAll too. The narrower check would notice
                    // early-stage leaves swapped with later ones even when the overall range still
                    // fits.
                    if (s < 3) leafEarly.add(v);
                    // Ordered by tree, then leaf, then shape value. With 136 values per leaf,
                    // value 2 of leaf 1 in tree 0 is entry 138, at byte 552.
                    putI32(out.layout, kLeafDeltaOffset + ((t * kLeavesPerTree + l) * kModelShapeValues + k) * 4, v);
                }
            }
        }
        for (size_t i = 0; i < kFeaturesPerStage; ++i) {
            const size_t e = s * kFeaturesPerStage + i;
            putI32(out.layout, kFeatureAnchorOffset + e * 4, static_cast<int32_t>(m.anchorIdx[s][i]));
            const int32_t dx = toFixed(m.deltas[s][i].x());
            const int32_t dy = toFixed(m.deltas[s][i].y());
            offsets.add(dx);
            offsets.add(dy);
            // Each feature takes two neighbouring entries, dx and then dy, so feature 3 of stage 0
            // fills entries 6 and 7.
            putI32(out.layout, kFeatureOffsetOffset + (e * 2) * 4, dx);
            putI32(out.layout, kFeatureOffsetOffset + (e * 2 + 1) * 4, dy);
        }
    }
    // x and y alternate in the shape, so an even k is an x. Separate ranges for the two let a
    // swapped order be noticed.
    for (size_t k = 0; k < kModelShapeValues; ++k) {
        const int32_t v = toFixed(m.initialShape(static_cast<long>(k)));
        (k % 2 == 0 ? meanX : meanY).add(v);
        putI32(out.layout, kMeanShapeOffset + k * 4, v);
    }

    // The vector holds copies, so it has to be filled after the last add.
    out.ranges = {meanX, meanY, leafAll, leafEarly, offsets};
    for (const Range& r : out.ranges) {
        // Both ends must match exactly; a range that merely lies inside the expected one is
        // refused as well.
        if (r.lo != r.expectLo || r.hi != r.expectHi) {
            fail(std::string(r.name) + " range is [" + std::to_string(r.lo) + ", " +
                 std::to_string(r.hi) + "], expected [" + std::to_string(r.expectLo) + ", " +
                 std::to_string(r.expectHi) + "]");
        }
    }
    return out;
}

std::vector<uint8_t> compressChunks(const std::vector<uint8_t>& layout, size_t& streams) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(kCompressionLevel);
    if (!c) fail("libdeflate_alloc_compressor failed");
    std::vector<uint8_t> out;
    // Sized for the worst case of a full chunk and reused for each one, including a shorter last
    // chunk.
    std::vector<uint8_t> buf(libdeflate_zlib_compress_bound(c, kChunkSize));
    streams = 0;
    for (size_t pos = 0; pos < layout.size(); pos += kChunkSize) {
        const size_t len = std::min(kChunkSize, layout.size() - pos);
        // libdeflate returns 0 when the output does not fit, which the n < 2 test catches before
        // the two header bytes are read.
        const size_t n = libdeflate_zlib_compress(c, layout.data() + pos, len, buf.data(), buf.size());
        // 0x78 0xDA: 32 KiB window, deflate, "maximum compression" level flag.
        if (n < 2 || buf[0] != 0x78 || buf[1] != 0xDA) {
            // fail throws and the compressor is a raw pointer, so it must be freed first.
            libdeflate_free_compressor(c);
            fail("unexpected zlib stream header");
        }
        out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        ++streams;
    }
    libdeflate_free_compressor(c);
    return out;
}

// Inflates the concatenated streams the way the library does and compares.
void verifyRoundTrip(const std::vector<uint8_t>& compressed, const std::vector<uint8_t>& layout,
                     size_t expectedStreams) {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    if (!d) fail("libdeflate_alloc_decompressor failed");
    // Exactly the size of the layout, so streams that inflate to more run out of room and fail.
    std::vector<uint8_t> back(layout.size());
    size_t in = 0, out = 0, streams = 0;
    bool ok = true;
    while (in < compressed.size() && ok) {
        size_t consumed = 0, produced = 0;
        // The streams are joined without a table of lengths. This variant reports how many input
        // bytes a stream used, and that is where the next one starts.
        const libdeflate_result r = libdeflate_zlib_decompress_ex(
            d, compressed.data() + in, compressed.size() - in, back.data() + out, back.size() - out,
            &consumed, &produced);
        // Demanding consumed > 0 guarantees progress, so the loop ends.
        ok = r == LIBDEFLATE_SUCCESS && consumed > 0;
        in += consumed;
        out += produced;
        ++streams;
    }
    libdeflate_free_decompressor(d);
    // The length check is needed beside the comparison: back starts as zeros, so a result cut
    // short would still compare equal if the missing tail were all zeros.
    if (!ok || in != compressed.size() || out != layout.size() || streams != expectedStreams ||
        back != layout) {
        fail("decompressed data does not match the layout");
    }
}

void writeTemp(const std::string& tmp, const std::vector<uint8_t>& data) {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so the test that follows also sees errors that appear only on
    // the final write. A failed open ends up there too.
    f.close();
    if (!f) fail("cannot write " + tmp);
}

// Both files go to temporary names first so a failed write never leaves a
// partial or mismatched pair behind.
void writeOutputs(const std::string& modelPath, const std::vector<uint8_t>& model,
                  const std::string& thresholdsPath, const std::vector<uint8_t>& thresholds) {
    // The temporary name lies in the target's own directory, so the rename does not have to move
    // data between file systems.
    const std::string modelTmp = modelPath + ".tmp";
    const std::string thresholdsTmp = thresholdsPath + ".tmp";
    try {
        writeTemp(modelTmp, model);
        writeTemp(thresholdsTmp, thresholds);
        if (std::rename(modelTmp.c_str(), modelPath.c_str()) != 0) fail("cannot write " + modelPath);
        if (std::rename(thresholdsTmp.c_str(), thresholdsPath.c_str()) != 0) {
            fail("cannot write " + thresholdsPath);
        }
    } catch (...) {
        // Either file may be absent, because it was never created or is already renamed. remove
        // then just reports an error, which is ignored, and the first failure is passed on to
        // main.
        std::remove(modelTmp.c_str());
        std::remove(thresholdsTmp.c_str());
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <input.dat> <out_model.zlib> <out_thresholds.f32>\n";
        // Wrong usage returns 2 and a failed conversion 1, so a calling script can tell them
        // apart.
        return 2;
    }
    try {
        const Model model = readModel(argv[1]);
        checkShape(model);
        const Converted conv = convert(model);
        // Set by compressChunks and handed to verifyRoundTrip, which must count the same number of
        // streams.
        size_t streams = 0;
        const std::vector<uint8_t> compressed = compressChunks(conv.layout, streams);
        verifyRoundTrip(compressed, conv.layout, streams);
        writeOutputs(argv[2], compressed, argv[3], conv.thresholds);

        std::ostringstream summary;
        summary << streams << " streams, " << compressed.size() << " bytes compressed from "
                << conv.layout.size();
        // Shows the extremes found, which at this point equal the expected ones, since convert
        // would have thrown otherwise.
        for (const Range& r : conv.ranges) summary << "; " << r.name << " [" << r.lo << ", " << r.hi << "]";
        std::cout << summary.str() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "convert_shape_model: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
