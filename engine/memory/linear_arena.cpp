/*
 * Hands out blocks by moving `used_` up through the bound range, first skipping to the next chunk
 * edge when a block would straddle one. Single frees give nothing back; Reset starts the range
 * over.
 */
#include "engine/memory/linear_arena.h"

#include "engine/memory/address_space.h"

void LinearArena::Init(void* block, size_t size, size_t chunkSize, uint32_t flags, bool releaseOnReset) {
    Hold hold(*this);
    if (!block || size == 0) return;
    BindRange(block, size);
    chunkSize_ = chunkSize ? chunkSize : size;
    used_ = 0;
    releaseOnReset_ = releaseOnReset;
    SetFlagB((flags & 1u) != 0);
}

size_t LinearArena::ChunkSize() const {
    Hold hold(*this);
    return chunkSize_;
}

void* LinearArena::DoAlloc(size_t size, size_t alignment, std::source_location, size_t* taken) {
    char* base = RangeBase();
    uintptr_t offset =
        AlignUp(reinterpret_cast<uintptr_t>(base + used_), alignment) - reinterpret_cast<uintptr_t>(base);
    // With an aligned base, 64-byte chunks and `used_` at 48, a 32-byte request would end at 80,
    // past the edge at 64, so it starts at 64. A request larger than a chunk stays at 48 and
    // crosses edges.
    const size_t chunkEnd = (offset / chunkSize_ + 1) * chunkSize_;
    if (size <= chunkSize_ && offset + size > chunkEnd) {
        offset = AlignUp(reinterpret_cast<uintptr_t>(base + chunkEnd), alignment) -
                 reinterpret_cast<uintptr_t>(base);
    }
    if (offset > RangeSize() || size > RangeSize() - offset) return nullptr;
    *taken = offset + size - used_;
    used_ = offset + size;
    return base + offset;
}

size_t LinearArena::DoFree(void*) {
    return 0;
}

void LinearArena::Reset() {
    Hold hold(*this);
    if (!IsInitialised()) return;
    // Must run before `used_` is cleared, since `used_` marks the end of the pages to give back.
    if (releaseOnReset_ && used_ > chunkSize_) DecommitPages(RangeBase() + chunkSize_, RangeBase() + used_);
    used_ = 0;
    SetBytesInUse(0);
}

void LinearArena::DoForget() {
    chunkSize_ = 0;
    used_ = 0;
}
