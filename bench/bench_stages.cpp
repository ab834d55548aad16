// Each stage of a mask request alone, on the 1920 x 1080 NV21 scene.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchFrames.h"
#include "bench/BenchSetup.h"
#include "common/UtilsImage.h"
#include "detect/QRXFaceDetect.h"
#include "imageutil/BoxBlur.h"
#include "imageutil/ColorConvert.h"
#include "imageutil/ScratchArena.h"
#include "landmark/QRXLandMarkDetect.h"
#include "platform/WorkingMemory.h"

namespace {

using namespace lumetra_bench;

constexpr int kWorking = 256;  // the composition's working size
constexpr int kBlurWindow = 15;

// An initialised detector, the scene frame, and its small image with the faces
// detected on it (the detector's own smallImg, freed by its destructor).
struct Prepared {
    Frame frame;
    Mask mask;
    CQRXFaceDetect detector;
    std::vector<cv::Rect> faces;
    bool ready = false;

    explicit Prepared(int expectedFaces) {
        makeSceneFrame(expectedFaces, frame);
        makeMask(kFrameWidth, kFrameHeight, mask);
        if (detector.Init(cascadePath(), 10) != 0) return;
        if (detector.setSmallImg(frame.info, detector.smallImg) != 0) return;
        ready = detector.faceDetect(detector.smallImg, faces) == expectedFaces;
    }
    // Landmarks fitted and mapped back to the frame, as a request leaves them.
    void fitAndMap() {
        const int n = static_cast<int>(faces.size());
        detector.landMarkDetector.LandMarkDetect(faces, detector.smallImg);
        detector.updateFaceAreaAndLandMark(&frame.info, &detector.smallImg, detector.landMarkDetector.faceStates, n);
    }
};

void BM_SetSmallImg(benchmark::State& state) {
    Frame frame;
    makeSceneFrame(1, frame);
    CQRXFaceDetect detector;  // the small image needs no cascade
    _tag_utils_IMAGEINFO small{};
    for (auto _ : state) {
        detector.setSmallImg(frame.info, small);
        benchmark::DoNotOptimize(small.plane[0]);
        lumetra::workingFree(small.plane[0]);
        small.plane[0] = nullptr;
    }
}
BENCHMARK(BM_SetSmallImg)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

void BM_SmallImageFaceDetect(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    Prepared p(faces);
    if (!p.ready) return state.SkipWithError("setup failed: wrong face count on the small image");
    std::vector<cv::Rect> found;
    for (auto _ : state) {
        found.clear();
        benchmark::DoNotOptimize(p.detector.faceDetect(p.detector.smallImg, found));
    }
}
BENCHMARK(BM_SmallImageFaceDetect)->ArgName("faces")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Apply(medianOfFive);

// Fits every face on the small image; items are faces.
void BM_LandMarkDetect(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    Prepared p(faces);
    if (!p.ready) return state.SkipWithError("setup failed: wrong face count on the small image");
    for (auto _ : state) {
        p.detector.landMarkDetector.LandMarkDetect(p.faces, p.detector.smallImg);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * faces);
}
BENCHMARK(BM_LandMarkDetect)->ArgName("faces")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

void BM_UpdateFaceAreaAndLandMark(benchmark::State& state) {
    Prepared p(1);
    if (!p.ready) return state.SkipWithError("setup failed: wrong face count on the small image");
    p.fitAndMap();
    for (auto _ : state) {
        p.detector.updateFaceAreaAndLandMark(&p.frame.info, &p.detector.smallImg, p.detector.landMarkDetector.faceStates,
                                             1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateFaceAreaAndLandMark)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

// The composition on face states that a request left (frame coordinates).
void BM_SkinDetectWithFaceAndLandmark(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    Prepared p(faces);
    if (!p.ready) return state.SkipWithError("setup failed: wrong face count on the small image");
    p.fitAndMap();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.detector.skinDetectWithFaceAndLandmark(p.frame.info, p.mask.info,
                                                                          p.detector.landMarkDetector.faceStates, faces));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkinDetectWithFaceAndLandmark)
    ->ArgName("faces")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(medianOfFive);

// A 256 x 256 mask with a filled disc, as the composition blurs it.
std::vector<uint8_t> workingMask() {
    std::vector<uint8_t> m(kWorking * kWorking, 0);
    for (int r = 0; r < kWorking; ++r)
        for (int c = 0; c < kWorking; ++c)
            if ((r - 128) * (r - 128) + (c - 128) * (c - 128) < 80 * 80) m[r * kWorking + c] = 255;
    return m;
}

// Blur only: one arena for the run, emptied before each blur (its table is
// still zeroed by allocScratch on every call).
void BM_BoxBlur(benchmark::State& state) {
    std::vector<uint8_t> image = workingMask();
    lumetra::SScratchArena arena{};
    if (lumetra::createScratchArena(kWorking, kWorking, &arena, 0) != 0) return state.SkipWithError("no arena");
    for (auto _ : state) {
        arena.used = 0;
        lumetra::boxBlur(image.data(), kBlurWindow, kWorking, kWorking, &arena);
        benchmark::ClobberMemory();
    }
    lumetra::freeScratchArena(&arena);
}
BENCHMARK(BM_BoxBlur)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

// Blur as the composition runs it: arena created and freed around each blur.
void BM_BoxBlurWithArena(benchmark::State& state) {
    std::vector<uint8_t> image = workingMask();
    for (auto _ : state) {
        lumetra::SScratchArena arena{};
        if (lumetra::createScratchArena(kWorking, kWorking, &arena, 0) != 0) {
            state.SkipWithError("no arena");
            break;
        }
        lumetra::boxBlur(image.data(), kBlurWindow, kWorking, kWorking, &arena);
        lumetra::freeScratchArena(&arena);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BoxBlurWithArena)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

void BM_ConvertToRGB24(benchmark::State& state) {
    Frame frame;
    makeSceneFrame(1, frame);
    const lumetra::SUtilsImage src = lumetra::copyImageInfo(frame.info);
    std::vector<uint8_t> colour(kWorking * kWorking * 3);
    lumetra::SUtilsImage dst{};
    dst.width = kWorking;
    dst.height = kWorking;
    dst.plane[0] = colour.data();
    dst.stride[0] = kWorking;
    if (lumetra::convertToRGB24(src, dst) != 0) return state.SkipWithError("conversion refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumetra::convertToRGB24(src, dst));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertToRGB24)->Unit(benchmark::kMicrosecond)->Apply(medianOfFive);

// Model unpacking; each Init frees the model it holds and unpacks it anew.
void BM_LandMarkInit(benchmark::State& state) {
    CQRXLandMarkDetect landmarks;
    for (auto _ : state) {
        if (landmarks.Init() != 0) {
            state.SkipWithError("model did not unpack");
            break;
        }
        benchmark::DoNotOptimize(landmarks.modelData);
    }
}
BENCHMARK(BM_LandMarkInit)->Unit(benchmark::kMillisecond)->Apply(medianOfFive);

}  // namespace
