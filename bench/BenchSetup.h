// Shared benchmark settings: five repetitions reported as aggregates (median).
#pragma once

#include <benchmark/benchmark.h>

namespace lumetra_bench {

inline void medianOfFive(benchmark::internal::Benchmark* b) { b->Repetitions(5)->ReportAggregatesOnly(true); }

}  // namespace lumetra_bench
