// Process-wide counters of the mask composition, feeding its timing log.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumetra {

constexpr int kWorkingSize = 256;  // the mask is composed at 256 x 256

// Compositions that reached the timing log, and the 32-bit wrapping sum of
// their raw clock differences. Shared by every detector; never reset.
extern std::atomic<int32_t> skinDetectCount;
extern std::atomic<int32_t> skinDetectTimeSum;

}  // namespace lumetra
