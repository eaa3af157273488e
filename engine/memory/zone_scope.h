#pragma once

// Zone scopes: temporary blocks taken inside a scope and freed at its end.

#include <cstddef>
#include <cstdint>
#include <source_location>

// A zone: the record a zone scope takes its blocks from.
struct ZoneRecord {
    const char* name;
    size_t bytesUsed;
    size_t peakBytes;
};

// A temporary scope. TempAlloc takes a block of the innermost scope of this thread; the
// blocks are freed at its End.
struct ZoneScope {
    static void Begin(ZoneScope* scope, uint32_t flags, ZoneRecord* zone,
                      std::source_location loc = std::source_location::current());
    static void End(ZoneScope* scope);

    ZoneScope* outer;
    ZoneRecord* zone;
    void* blocks;  // the blocks taken in this scope, freed at End
    uint32_t flags;
};

// Returns a block of the innermost zone scope of this thread, or null when none is open.
void* TempAlloc(size_t size);
// Tests: TempAlloc refuses blocks larger than `bytes` as if memory had run out (0: no limit).
void SetTempAllocLimitForTests(size_t bytes);
