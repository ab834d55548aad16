// Damaged model streams and malformed cascade files on the Init road.
//
// Input: one road byte, then that road's bytes.
//   even  model road: u32 prefix length (v % (model size + 1)) of the
//         embedded zlib streams, u8 record count n, n x (u32 position, u8 xor)
//         applied within the prefix; the remaining bytes are appended after
//         it. The result goes to unpackLandMarkModelFrom.
//   odd   cascade road, written to a scratch file for CQRXFaceDetect::Init:
//         bit 1 clear: the remaining bytes are the file;
//         bit 1 set:   the embedded cascade text truncated to u32 length
//                      (v % (text length + 1)), with u8 n records of
//                      (u32 position, u8 byte) set within it.
//         The byte after the road byte is Init's maxFaces (signed). The
//         model buffer is refused (init_working_memory.cpp), so Init does
//         not unpack the model each time.
// OpenCV reports a malformed cascade with cv::Exception, which is not a crash.
#include <android/log.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>

#include "FuzzInput.h"
#include "data/EmbeddedFaceCascade.h"
#include "data/EmbeddedShapeModel.h"
#include "detect/QRXFaceDetect.h"
#include "landmark/ShapeModelUnpack.h"

namespace {

using lumetra_fuzz::Reader;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// One unpacked-model buffer for the whole run (66 MB).
uint8_t* modelBuffer() {
    static uint8_t* buffer = static_cast<uint8_t*>(std::malloc(lumetra::kUnpackedModelBytes));
    return buffer;
}

void modelRoad(Reader& in) {
    const size_t modelSize = lumetra::embeddedShapeModelSize();
    const size_t prefix = in.take<uint32_t>() % (modelSize + 1);
    const int records = in.take<uint8_t>();
    std::vector<uint8_t> packed(lumetra_shape_model_zlib, lumetra_shape_model_zlib + prefix);
    for (int i = 0; i < records; ++i) {
        const uint32_t position = in.take<uint32_t>();
        const uint8_t mask = in.take<uint8_t>();
        if (prefix > 0) packed[position % prefix] ^= mask;
    }
    packed.insert(packed.end(), in.rest(), in.rest() + in.restSize());

    SLandMarkModel model;
    std::memset(&model, 0xEE, sizeof(model));
    SLandMarkModel before = model;
    uint8_t* buffer = modelBuffer();
    const int result = lumetra::unpackLandMarkModelFrom(packed.data(), packed.size(), lumetra_split_thresholds,
                                                        buffer, &model);
    check(result == 0 || result == -1);
    if (result == 0) {
        check(model.meanShape == reinterpret_cast<const int32_t*>(buffer + lumetra::kMeanShapeOffset));
        check(model.featureOffset == reinterpret_cast<const int32_t*>(buffer + lumetra::kFeatureOffsetOffset));
        check(model.splitThreshold == lumetra_split_thresholds);
    } else {
        check(std::memcmp(&model, &before, sizeof(model)) == 0);  // a failure leaves the record alone
    }
}

const std::string& scratchPath() {
    static const std::string path = "/tmp/lumetra_fuzz_init_" + std::to_string(getpid()) + ".xml";
    return path;
}

// OpenCV 4.6's XML reader itself crashes (a null dereference that newer
// OpenCV checks for) when an attribute's '=' is followed by nothing but white
// space to the end of the file, or by NUL bytes. Such files are left out, and
// with them every file holding a NUL byte.
bool crashesOpenCvReader(const std::string& text) {
    if (text.find('\0') != std::string::npos) return true;
    const size_t equals = text.rfind('=');
    return equals != std::string::npos && text.find_first_not_of(" \t\r\n", equals + 1) == std::string::npos;
}

void cascadeRoad(uint8_t road, Reader& in) {
    const int maxFaces = in.take<int8_t>();
    std::string text;
    if ((road & 2) == 0) {
        text.assign(reinterpret_cast<const char*>(in.rest()), in.restSize());
    } else {
        const size_t length = in.take<uint32_t>() % (static_cast<size_t>(lumetra::kEmbeddedFaceCascadeLength) + 1);
        text.assign(lumetra::kEmbeddedFaceCascade, length);
        const int records = in.take<uint8_t>();
        for (int i = 0; i < records; ++i) {
            const uint32_t position = in.take<uint32_t>();
            const char value = static_cast<char>(in.take<uint8_t>());
            if (length > 0) text[position % length] = value;
        }
    }
    if (crashesOpenCvReader(text)) return;
    FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    CQRXFaceDetect detector;
    try {
        const int result = detector.Init(scratchPath().c_str(), maxFaces);
        check(result == 0 || result == 1);
        check((result == 0) == detector.cascadeLoaded);
        check(detector.maxFaces == maxFaces);
        if (result == 0) check(!detector.classifier.empty());
    } catch (const cv::Exception&) {
        // A malformed file: OpenCV's report, by design.
    }
    std::remove(scratchPath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __android_log_set_minimum_priority(ANDROID_LOG_FATAL);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    if (modelBuffer() == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t road = in.take<uint8_t>();
    if ((road & 1) == 0) {
        modelRoad(in);
    } else {
        cascadeRoad(road, in);
    }
    return 0;
}
