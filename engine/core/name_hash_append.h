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
