// k x k mean filter in place through a 64-bit integral image.
#pragma once

#include <cstdint>

#include "imageutil/ScratchArena.h"

namespace lumetra {

void boxBlur(uint8_t* image, int32_t k, int32_t rows, int32_t cols, SScratchArena* arena);

}  // namespace lumetra
