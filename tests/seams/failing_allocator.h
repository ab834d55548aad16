// Test allocator linked in place of the library's: fails chosen calls.
#pragma once

#include <cstddef>
#include <vector>

namespace lumetra_test {

// Counts allocations from now on; call number `failAt` (0-based) and, when
// `failAll` is set, every later one returns null.
void armAllocator(int failAt, bool failAll = false);
void disarmAllocator();
// Sizes requested since the allocator was armed.
const std::vector<size_t>& armedRequests();
// Blocks taken and not yet given back (all calls, armed or not).
long liveBlocks();

}  // namespace lumetra_test
