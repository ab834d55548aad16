// Working memory of the Init fuzzer: refuses the 66 MB model buffer, so each
// CQRXFaceDetect::Init skips its model unpacking (fuzzed on its own road).
#include <cstdlib>

#include "landmark/ShapeModelLayout.h"
#include "platform/WorkingMemory.h"

namespace lumetra {

void* workingMalloc(size_t bytes) { return bytes == kUnpackedModelBytes ? nullptr : std::malloc(bytes); }

void workingFree(void* block) { std::free(block); }

}  // namespace lumetra
