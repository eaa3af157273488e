#pragma once

// Name hashes: the 64-bit key of types, messages, events, parameters and options, and the
// 32-bit hash used by a few lookups. Both are FNV-1a and constexpr, so literals can be hashed
// at compile time.

#include <cstddef>
#include <cstdint>
#include <string_view>

using NameHash = uint64_t;

constexpr NameHash kNameHashOffsetBasis = 0xcbf29ce484222325ull;
constexpr NameHash kNameHashPrime = 0x100000001b3ull;
constexpr uint32_t kNameHash32OffsetBasis = 0x811c9dc5u;
constexpr uint32_t kNameHash32Prime = 0x01000193u;

// FNV-1a over exactly `length` bytes, each widened as a signed 8-bit value, so bytes 0x80 and
// above set the upper bits of the exclusive-or operand too. Length 0 gives 0; a null text
// with a nonzero length is not read and gives the offset basis.
constexpr NameHash HashName64(const char* text, size_t length) {
    if (length == 0) return 0;
    NameHash hash = kNameHashOffsetBasis;
    if (text == nullptr) return hash;
    for (size_t i = 0; i < length; ++i) {
        // Explicit widening through int8_t: plain char may be unsigned on some targets.
        hash ^= static_cast<NameHash>(static_cast<int64_t>(static_cast<int8_t>(text[i])));
        hash *= kNameHashPrime;
    }
    return hash;
}

constexpr NameHash HashName64(std::string_view name) {
    return HashName64(name.data(), name.size());
}

// Textbook 32-bit FNV-1a: bytes taken unsigned, the offset basis for an empty input.
// A null text with a nonzero length is not read and gives the offset basis.
constexpr uint32_t HashName32(const char* bytes, size_t length) {
    uint32_t hash = kNameHash32OffsetBasis;
    if (bytes == nullptr) return hash;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= kNameHash32Prime;
    }
    return hash;
}

constexpr uint32_t HashName32(std::string_view name) {
    return HashName32(name.data(), name.size());
}

namespace NameHash32 {

// The 32-bit hash of a fixed text, as callers that keep a 32-bit key compute it.
constexpr uint32_t FromString(std::string_view name) {
    return HashName32(name);
}

}  // namespace NameHash32
