// Whole requests through the facade on a 1920 x 1080 NV21 frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchFrames.h"
#include "bench/BenchSetup.h"
#include "interface/QRXFaceDetectInterface.h"

namespace {

using namespace lumetra_bench;

// An initialised facade with the scene of `faces` faces and a frame-sized mask.
struct Request {
    Frame frame;
    Mask mask;
    CQRXFaceDetectInterface facade;
    bool ready = false;

    explicit Request(int faces) {
        makeSceneFrame(faces, frame);
        makeMask(kFrameWidth, kFrameHeight, mask);
        ready = facade.Init(cascadePath(), 10) == 0;
    }
};

bool expectFaces(benchmark::State& state, int found, int expected) {
    if (found == expected) return true;
    state.SkipWithError(("found " + std::to_string(found) + " faces, expected " + std::to_string(expected)).c_str());
    return false;
}

// The face list of a one-face request; false (the benchmark skipped) when
// the cascade did not load or the list does not hold that face.
bool listOneFace(benchmark::State& state, Request& r, SFaceListInfos& list) {
    if (!r.ready) {
        state.SkipWithError("cascade did not load");
        return false;
    }
    r.facade.faceDetect(r.frame.info, list);
    return expectFaces(state, list.count, 1);
}

void BM_FacadeFaceDetect(benchmark::State& state) {
    Request r(1);
    SFaceListInfos list{};
    if (!listOneFace(state, r, list)) return;
    for (auto _ : state) {
        r.facade.faceDetect(r.frame.info, list);
        benchmark::DoNotOptimize(list.count);
    }
}
BENCHMARK(BM_FacadeFaceDetect)->Unit(benchmark::kMillisecond)->Apply(medianOfFive);

void BM_GetFaceMask(benchmark::State& state) {
    const int faces = static_cast<int>(state.range(0));
    Request r(faces);
    if (!r.ready) return state.SkipWithError("cascade did not load");
    if (!expectFaces(state, r.facade.getFaceMask(r.frame.info, r.mask.info), faces)) return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.facade.getFaceMask(r.frame.info, r.mask.info));
        benchmark::ClobberMemory();
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_GetFaceMask)->ArgName("faces")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Apply(medianOfFive);

// One caller face: the rectangle of a prior detection on the frame.
void BM_GetFaceMaskWithFaces(benchmark::State& state) {
    Request r(1);
    SFaceListInfos list{};
    if (!listOneFace(state, r, list)) return;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.facade.getFaceMaskWithFaces(r.frame.info, r.mask.info, 1, list.rects));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetFaceMaskWithFaces)->Unit(benchmark::kMillisecond)->Apply(medianOfFive);

}  // namespace
