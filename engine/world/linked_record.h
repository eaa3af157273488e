#pragma once

// The engine object an entity is linked to, seen by its key.

#include <cstdint>

struct LinkedRecord {
    uint64_t key;

    // out = the record's key; returns out.
    static uint64_t* GetKey(const LinkedRecord* record, uint64_t* out) {
        *out = record->key;
        return out;
    }
};
