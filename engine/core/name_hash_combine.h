#pragma once

// Name hashes built from parts: a hash continued over another value or over an index.

#include <cstdint>

#include "engine/core/name_hash.h"

// A hash continued over the eight bytes of another value (lowest first), as names are built
// from parts.
constexpr NameHash CombineNameHashes(NameHash hash, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        hash ^= (value >> (8 * i)) & 0xff;
        hash *= kNameHashPrime;
    }
    return hash;
}

// A hash continued over the four bytes of an index, for the keys of numbered things.
constexpr NameHash CombineNameHashIndex(NameHash hash, uint32_t index) {
    for (int i = 0; i < 4; ++i) {
        hash ^= (index >> (8 * i)) & 0xff;
        hash *= kNameHashPrime;
    }
    return hash;
}
