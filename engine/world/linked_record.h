#pragma once

// The engine object an entity is linked to, seen by its key; and the process-wide linked
// record, which names one entity and says whether that entity is flagged.

#include <cstdint>

#include "engine/world/entity.h"

struct LinkedRecord {
    uint64_t key;

    // out = the record's key; returns out.
    static uint64_t* GetKey(const LinkedRecord* record, uint64_t* out) {
        *out = record->key;
        return out;
    }
};

struct GlobalLinkedRecord {
    EntityHandle entity;
    uint8_t entityFlagged = 0;

    static GlobalLinkedRecord* Get();
    // The record names a live entity and that entity is flagged.
    static bool IsEntityFlagged() {
        const GlobalLinkedRecord* record = Get();
        return record->entityFlagged != 0 && record->entity.Resolve() != nullptr;
    }
    static void Reset() { *Get() = GlobalLinkedRecord{}; }
};
