#pragma once

// The record an entity-action order hands the character: the entity, its use kind and key.

#include <cstdint>

#include "engine/world/entity.h"

struct ActionRequestRecord {
    EntityHandle handle;
    int32_t integers[2];
    int32_t kind;
    uint64_t key;
    float value;

    // The handle, integers, kind and key zeroed; the value -1.
    static void Init(ActionRequestRecord* record);
};
