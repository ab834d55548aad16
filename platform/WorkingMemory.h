// Heap blocks of the library's buffers (model, planes, working buffers).
// The allocator is linked in from its own object so tests can swap in a
// failing one; the library takes and frees blocks only through WorkingBlock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumetra {

void* workingMalloc(size_t bytes);  // malloc; null when out of memory
void workingFree(void* block);      // free; null is allowed

// Owner of one block from the working allocator: frees it when it goes, on
// every way out. A block that a record's pointer field must show (the small
// plane in the detector's descriptor, the landmark model, the arena) is held
// through that field with heldIn(), which clears the field when it frees.
class WorkingBlock {
public:
    WorkingBlock() = default;
    // A new block of `bytes`; empty when out of memory.
    explicit WorkingBlock(size_t bytes) : block_(static_cast<uint8_t*>(workingMalloc(bytes))) {}
    // Owns the block `field` points at (null: nothing) and leaves `field`
    // pointing at it until the owner frees it; `field` is then set to null.
    static WorkingBlock heldIn(uint8_t*& field) { return WorkingBlock(field, &field); }

    ~WorkingBlock() { reset(); }

    WorkingBlock(WorkingBlock&& other) noexcept : block_(other.block_), field_(other.field_) {
        other.block_ = nullptr;
        other.field_ = nullptr;
    }
    WorkingBlock& operator=(WorkingBlock&& other) noexcept {
        if (this != &other) {
            reset();
            block_ = other.block_;
            field_ = other.field_;
            other.block_ = nullptr;
            other.field_ = nullptr;
        }
        return *this;
    }
    WorkingBlock(const WorkingBlock&) = delete;
    WorkingBlock& operator=(const WorkingBlock&) = delete;

    uint8_t* get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

    // Hands the block on without freeing it; the owner is then empty.
    uint8_t* release() {
        uint8_t* block = block_;
        block_ = nullptr;
        field_ = nullptr;
        return block;
    }

    // Frees the block now (clearing the field it is held in); then empty.
    void reset() {
        if (block_ != nullptr) workingFree(block_);
        if (field_ != nullptr) *field_ = nullptr;
        block_ = nullptr;
        field_ = nullptr;
    }

private:
    WorkingBlock(uint8_t* block, uint8_t** field) : block_(block), field_(field) {}

    uint8_t* block_ = nullptr;
    uint8_t** field_ = nullptr;
};

}  // namespace lumetra
