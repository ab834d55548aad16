// One buffer per request from which zeroed, 64-byte aligned blocks are taken.
#pragma once

#include <cstdint>

namespace lumetra {

struct SScratchArena {
    uint8_t* base;      // null when empty
    uint32_t capacity;  // bytes
    uint32_t used;      // bytes handed out, alignment gaps included
};

// Bytes per pixel by type: 0 -> 45, 1 -> 12, 2 -> 6, other -> 4. 0 created;
// -1 the 32-bit size has its top bit set; -2 out of memory. Always writes
// every field.
int createScratchArena(int32_t height, int32_t width, SScratchArena* arena, int32_t type);
void* allocScratch(SScratchArena* arena, uint32_t size);  // null when it does not fit
void freeScratchArena(SScratchArena* arena);

}  // namespace lumetra
