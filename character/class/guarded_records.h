#pragma once

// The guarded record array a character sets up at spawn: other threads read it under the
// character's guardedLock, so it is written only before they can see it.

#include <cstdint>

struct GuardedRecord {
    uint64_t first;
    uint64_t second;
    uint32_t value;
    uint32_t count;
};
