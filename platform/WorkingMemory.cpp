/*
 * Passes the library's working-memory requests straight to the C heap.
 */
#include "platform/WorkingMemory.h"

#include <cstdlib>

namespace lumetra {

void* workingMalloc(size_t bytes) { return std::malloc(bytes); }

void workingFree(void* block) { std::free(block); }

}  // namespace lumetra
