#pragma once

// The keyed request a character's type may supply a holder for: one request record first, and
// the name of the entry the holder is on.

#include <cstdint>

struct KeyedRequest {
    uint64_t key = 0;
    float value = 1.0f;
    uint8_t flagA = 0;
    uint8_t flagB = 1;
};

struct KeyedRequestHolder {
    KeyedRequest request;
    const uint64_t* currentEntry = nullptr;  // the current entry's name, not owned
    uint32_t writes = 0;                     // requests written since the holder was made

    static void Set(KeyedRequestHolder* holder, const KeyedRequest& request) {
        holder->request = request;
        ++holder->writes;
    }
};
