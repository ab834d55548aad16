/*
 * Takes one buffer sized from an image's dimensions and a pixel type, then carves it into blocks
 * by advancing a single offset. Creation has to come first, since an arena with a null base yields
 * no blocks. Blocks cannot be given back singly; freeing the arena ends them all together.
 */
#include "imageutil/ScratchArena.h"

#include <cstring>

#include "platform/WorkingMemory.h"

namespace lumetra {

namespace {

uint32_t bytesPerPixel(int32_t type) {
    switch (type) {
        case 0: return 45;
        case 1: return 12;
        case 2: return 6;
        default: return 4;
    }
}

void clearArena(SScratchArena* arena) {
    arena->base = nullptr;
    arena->capacity = 0;
    arena->used = 0;
}

}  // namespace

int createScratchArena(int32_t height, int32_t width, SScratchArena* arena, int32_t type) {
    // Unsigned 32-bit product, wrapping.
    const uint32_t size = static_cast<uint32_t>(width) * bytesPerPixel(type) * static_cast<uint32_t>(height);
    // Cleared before the checks, so both failure returns leave an empty arena from which
    // allocScratch hands out null.
    clearArena(arena);
    if ((size & 0x80000000u) != 0) return -1;
    WorkingBlock buffer(size);
    if (!buffer) return -2;
    arena->base = buffer.release();
    arena->capacity = size;
    return 0;
}

void* allocScratch(SScratchArena* arena, uint32_t size) {
    if (arena->base == nullptr) return nullptr;
    uint8_t* cur = arena->base + arena->used;
    // Negating the address modulo 64 gives the distance to the next multiple of 64: an address
    // ending in 0x10 gives 48, an aligned one 0.
    const uint32_t gap = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(cur) & 63u);
    // 64-bit sum so a large size cannot wrap past the capacity check.
    if (static_cast<uint64_t>(arena->used) + gap + size > arena->capacity) return nullptr;
    std::memset(cur, 0, static_cast<size_t>(gap) + size);
    arena->used += gap + size;
    return cur + gap;
}

void freeScratchArena(SScratchArena* arena) {
    WorkingBlock::heldIn(arena->base).reset();
    clearArena(arena);
}

}  // namespace lumetra
