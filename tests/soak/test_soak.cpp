// Long run of mask requests on one detector: memory must not grow and every
// recurring input must give the same mask.
//
// The requests follow a fixed cycle of cases (rotation x format x kind of
// request). Face slots blend each new fit into what they hold, so a mask
// depends on the requests before it; but every fit depends only on its input
// and the blend is monotone in the held value, so over a repeated cycle each
// slot settles on a fixed point. After the warm-up cycles each case must
// therefore repeat its mask byte for byte.
//
// LUMETRA_SOAK_REQUESTS sets the number of requests (at least the warm-up and
// one cycle); by default 10,000, or 2,000 in the sanitised build; CTest sets
// 2,000 when the tests run under an emulator.
#include <gtest/gtest.h>

#include <android/log.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "interface/QRXFaceDetectInterface.h"
#include "support/TestFrames.h"

using namespace lumetra_test;

#if defined(LUMETRA_SOAK_SANITIZED)
// A small quarantine, so that resident memory follows the library's blocks
// rather than the freed ones AddressSanitizer holds back (256 MB by default).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "quarantine_size_mb=16";
}
#endif

namespace {

#if defined(LUMETRA_SOAK_SANITIZED)
constexpr long kDefaultRequests = 2000;
#else
constexpr long kDefaultRequests = 10000;
#endif
constexpr int kWarmUpCycles = 8;  // the slots settle within 5 cycles
constexpr long kMaxRssGrowthKiB = 8 * 1024;
constexpr uint8_t kMaskFill = 77;
constexpr int kRotations[] = {0, 90, 180, 270};
constexpr Layout kLayouts[] = {Layout::NV21, Layout::NV12};

long requestedCount() {
    const char* env = std::getenv("LUMETRA_SOAK_REQUESTS");
    if (env == nullptr || *env == '\0') return kDefaultRequests;
    const long n = std::strtol(env, nullptr, 10);
    return n > 0 ? n : kDefaultRequests;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// Upright 320 x 240 pictures with no face, one face and three faces.
cv::Mat pictureWithFaces(const cv::Mat& astronaut, int faces) {
    cv::Mat canvas(240, 320, CV_8UC3, cv::Scalar(110, 130, 150));
    if (faces == 0) {
        // The photo blurred past recognition: its colours without a face.
        cv::resize(astronaut, canvas, canvas.size(), 0, 0, cv::INTER_AREA);
        cv::GaussianBlur(canvas, canvas, cv::Size(0, 0), 12.0);
    } else if (faces == 1) {
        cv::Mat face;
        cv::resize(astronaut, face, cv::Size(240, 240), 0, 0, cv::INTER_AREA);
        face.copyTo(canvas(cv::Rect(40, 0, 240, 240)));
    } else {
        cv::Mat face;
        cv::resize(astronaut, face, cv::Size(106, 106), 0, 0, cv::INTER_AREA);
        for (int i = 0; i < faces; ++i) face.copyTo(canvas(cv::Rect(1 + 106 * i, 67, 106, 106)));
    }
    return canvas;
}

// Ten caller rectangles in stored-frame pixels: a face-sized box, then boxes
// partly or wholly outside the frame, tiny, and the whole frame.
std::vector<SUtilsRect> callerRects(int W, int H) {
    return {{W / 2 - 50, H / 2 - 60, 100, 110}, {-200, -150, 120, 120}, {W + 30, 10, 80, 80},
            {10, H - 40, 90, 90},               {W / 4, H / 4, 40, 40},  {-50, H / 2, 100, 100},
            {0, 0, W, H},                       {W / 2, -90, 60, 60},    {W - 20, H - 20, 200, 200},
            {2 * W, 2 * H, 50, 50}};
}

// One request of the cycle: getFaceMask on a picture (faces >= 0), or
// getFaceMaskWithFaces on the one-face picture with `rects` caller faces.
struct SoakCase {
    TestFrame* frame;
    int expectedFaces;  // getFaceMask: faces the picture holds
    int rects;          // -1: getFaceMask; else the caller's count
    int rotation;
    Layout layout;
    std::vector<SUtilsRect> rectList;
    std::vector<uint8_t> reference;  // mask of the last warm-up cycle
    long lastChange = -1;            // a later cycle in which the mask differed
};

class Soak : public ::testing::Test {
protected:
    static void SetUpTestSuite() { __android_log_set_minimum_priority(ANDROID_LOG_FATAL); }
    static void TearDownTestSuite() { __android_log_set_minimum_priority(ANDROID_LOG_DEFAULT); }
};

}  // namespace

TEST_F(Soak, ManyMaskRequestsKeepMemoryAndMasksSteady) {
    const cv::Mat astronaut = loadAstronaut();
    ASSERT_FALSE(astronaut.empty());

    // Frames: 3 pictures x 2 layouts x 4 rotations, stored 320 x 240 or 240 x 320.
    constexpr int kPictureFaces[] = {0, 1, 3};
    std::vector<std::unique_ptr<TestFrame>> frames;
    for (int faces : kPictureFaces) {
        for (Layout layout : kLayouts) {
            for (int rotation : kRotations) {
                frames.push_back(std::make_unique<TestFrame>());
                makeFrame(storeTurned(pictureWithFaces(astronaut, faces), rotation), layout, rotation,
                          *frames.back());
            }
        }
    }
    auto frameFor = [&](int picture, int layout, int rotation) {
        return frames[static_cast<size_t>((picture * 2 + layout) * 4 + rotation)].get();
    };

    // Rotation changes every request, layout every 4, kind of request every 8.
    std::vector<SoakCase> cases;
    for (int picture = 0; picture < 3; ++picture) {
        for (int layout = 0; layout < 2; ++layout) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                cases.push_back(SoakCase{frameFor(picture, layout, rotation), kPictureFaces[picture], -1,
                                         kRotations[rotation], kLayouts[layout], {}, {}});
            }
        }
    }
    for (int count = 0; count <= kMaxFaceCount; ++count) {
        for (int layout = 0; layout < 2; ++layout) {
            for (int rotation = 0; rotation < 4; ++rotation) {
                TestFrame* f = frameFor(1, layout, rotation);
                std::vector<SUtilsRect> rects = callerRects(static_cast<int>(f->info.stride[0]),
                                                            static_cast<int>(f->info.height));
                rects.resize(static_cast<size_t>(count));
                cases.push_back(SoakCase{f, -1, count, kRotations[rotation], kLayouts[layout], rects, {}});
            }
        }
    }
    const long cycle = static_cast<long>(cases.size());
    const long warmUp = kWarmUpCycles * cycle;
    const long total = std::max(requestedCount(), warmUp + cycle);  // at least one cycle after the warm-up

    CQRXFaceDetectInterface facade;
    ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, kMaxFaceCount), 0);
    facade.setFaceDetectParam(320, 1.0f / 15.0f);

    TestMask mask;
    long rssAfterWarmUp = -1;  // both read at the end of a cycle
    long rssAtEnd = -1;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < total; ++i) {
        SoakCase& c = cases[static_cast<size_t>(i % cycle)];
        const long round = i / cycle;
        TestFrame& frame = *c.frame;
        if (mask.bytes.size() != frame.luma.size() || mask.info.stride[0] != frame.info.stride[0]) {
            makeMask(static_cast<int>(frame.info.stride[0]), static_cast<int>(frame.info.height), kMaskFill, mask);
        } else {
            std::fill(mask.bytes.begin(), mask.bytes.end(), kMaskFill);
        }

        int result;
        if (c.rects < 0) {
            result = facade.getFaceMask(frame.info, mask.info);
            ASSERT_EQ(result, c.expectedFaces) << "request " << i << " rotation " << c.rotation;
        } else {
            result = facade.getFaceMaskWithFaces(frame.info, mask.info, c.rects,
                                                 c.rectList.empty() ? nullptr : c.rectList.data());
            ASSERT_EQ(result, c.rects) << "request " << i;
        }
        if (result == 0) {
            ASSERT_TRUE(std::all_of(mask.bytes.begin(), mask.bytes.end(), [](uint8_t b) { return b == kMaskFill; }))
                << "request " << i << ": a request without faces wrote the mask";
        }

        if (round + 1 == kWarmUpCycles) {
            c.reference = mask.bytes;  // the last warm-up cycle sets the references
        } else if (round >= kWarmUpCycles && mask.bytes != c.reference) {
            c.reference = mask.bytes;
            c.lastChange = round;
        }
        if ((i + 1) % cycle == 0 && i + 1 >= warmUp) {
            rssAtEnd = residentKiB();
            if (i + 1 == warmUp) rssAfterWarmUp = rssAtEnd;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("[ soak     ] %ld requests (%ld per cycle, %ld warm-up) in %.1f s; VmRSS %ld KiB after warm-up, "
                "%ld KiB at the end\n",
                total, cycle, warmUp, seconds, rssAfterWarmUp, rssAtEnd);
    RecordProperty("requests", std::to_string(total));
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("rss_after_warm_up_kib", std::to_string(rssAfterWarmUp));
    RecordProperty("rss_at_end_kib", std::to_string(rssAtEnd));

    ASSERT_GT(rssAfterWarmUp, 0);
    ASSERT_GT(rssAtEnd, 0);
    EXPECT_LT(rssAtEnd - rssAfterWarmUp, kMaxRssGrowthKiB);
    for (size_t k = 0; k < cases.size(); ++k) {
        const SoakCase& c = cases[k];
        EXPECT_EQ(c.lastChange, -1) << "case " << k << " (rotation " << c.rotation << ", "
                                    << (c.layout == Layout::NV21 ? "NV21" : "NV12") << ", "
                                    << (c.rects < 0 ? "detected faces" : "caller rects ") << c.rects
                                    << ") changed its mask in cycle " << c.lastChange;
    }
}
