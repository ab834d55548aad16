// Heap blocks of the library's buffers (model, planes, working buffers).
// Linked in from its own object so tests can swap in a failing allocator.
#pragma once

#include <cstddef>

namespace lumetra {

void* workingMalloc(size_t bytes);  // malloc; null when out of memory
void workingFree(void* block);      // free; null is allowed

}  // namespace lumetra
