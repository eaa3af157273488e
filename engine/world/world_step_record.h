#pragma once

// The record the engine keeps of an entity for its world step: where the entity stood and the
// frame the record was taken in. A record taken in the current frame needs no refresh; a reset
// record always does.

#include <cstdint>

#include "engine/world/transform.h"

struct WorldStepRecord {
    Transform transform;
    uint64_t frame = 0;  // the clock frame the record was taken in
    uint8_t taken : 1 = 0;

    // The world step asks with mode 0: a record not taken in `frame` needs a refresh.
    static bool NeedsRefresh(const WorldStepRecord* record, uint64_t frame, int32_t mode);
    // The record is no longer taken: the next query asks for a refresh.
    static void Reset(WorldStepRecord* record);
    // A fresh record taken in `frame`, at the identity transform.
    static WorldStepRecord MakeDefault(uint64_t frame);
    // Field by field: the transform by assignment, each flag bit on its own.
    static void Copy(WorldStepRecord* destination, const WorldStepRecord& source);
};
