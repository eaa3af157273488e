#pragma once

// The segment tag of an entity kind. The tagged segment table is built later; until then no
// kind has a tag (0).

#include <cstdint>

inline uint32_t SegmentTagOfKind(uint64_t kind) {
    (void)kind;
    return 0;
}
