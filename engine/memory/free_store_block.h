#pragma once

// The header in front of every block that the C++ free store backs (the default heap and
// the free-store general heap): it names the heap and guards itself with a check value
// made from its own address, so a free can find the owner of a block that lies in no
// heap's range, and a stale or stray pointer matches no heap.

#include <cstddef>
#include <cstdint>

class Allocator;

struct alignas(16) FreeStoreHeader {
    uint64_t check;
    uint64_t word;  // the owner, and in the top byte the log2 of the bytes in front of the block
};

inline constexpr size_t kFreeStoreHeaderBytes = sizeof(FreeStoreHeader);

// Writes the header right before `block`; `front` is the bytes from the raw memory to it.
void WriteFreeStoreHeader(void* block, const Allocator* owner, size_t front);
// The owner named by the header before `block`, or null when there is no valid header.
// Reads nothing it may not: a header in an unmapped page or, in sanitizer builds, in
// memory that is not addressable counts as none.
Allocator* FreeStoreOwner(const void* block);
// The raw memory the block was carved from; clears the header so a second free matches no heap.
void* ClearFreeStoreHeader(void* block);
