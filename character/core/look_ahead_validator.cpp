#include "character/core/look_ahead_validator.h"

#include <cstring>

#include "engine/memory/memory.h"

void* LookAheadValidator::operator new(size_t size) noexcept {
    void* block = MemAlloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void LookAheadValidator::operator delete(void* block, size_t size) {
    MemFree(block, size);
}
