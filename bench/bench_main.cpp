// Runs every benchmark with the library's log silenced.
#include <benchmark/benchmark.h>

#include "bench/BenchFrames.h"

int main(int argc, char** argv) {
    lumetra_bench::silenceLibraryLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
