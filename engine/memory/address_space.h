#pragma once

// Reserving address space and handing its pages back, and the alignment arithmetic the heap
// kinds share. Reserving commits nothing: pages are committed as they are touched.

#include <cstddef>
#include <cstdint>

inline constexpr size_t kMinAlignment = 16;

inline bool IsPowerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

inline uintptr_t AlignUp(uintptr_t value, size_t alignment) {
    return (value + alignment - 1) & ~(uintptr_t{alignment} - 1);
}

inline char* AlignUp(char* pointer, size_t alignment) {
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(pointer), alignment));
}

inline bool InRange(const void* block, const char* base, size_t size) {
    const char* p = static_cast<const char*>(block);
    return base && p >= base && p < base + size;
}

// Null when the system refuses the range.
void* ReserveAddressSpace(size_t size);
// The same, and a refusal writes one line naming `what` the range was for and the reason.
void* ReserveAddressSpaceFor(size_t size, const char* what);
// Hands whole pages inside [begin, end) back to the system; the range stays reserved.
void DecommitPages(char* begin, char* end);
