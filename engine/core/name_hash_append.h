#pragma once

// Continues a 64-bit name hash over further text, as if the text had been hashed with the
// name whole: derived keys (a key and a suffix) are made this way.

#include "engine/core/name_hash.h"

constexpr NameHash ContinueNameHash(NameHash key, std::string_view suffix) {
    NameHash hash = key;
    for (const char c : suffix) {
        hash ^= static_cast<NameHash>(static_cast<int64_t>(static_cast<int8_t>(c)));
        hash *= kNameHashPrime;
    }
    return hash;
}

// The key of the numbered member of a family: the base continued over the number's digits.
constexpr NameHash NameHashWithNumber(NameHash base, uint32_t number) {
    char digits[10] = {};
    int32_t first = 10;
    do {
        digits[--first] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return ContinueNameHash(base, std::string_view(digits + first, static_cast<size_t>(10 - first)));
}
