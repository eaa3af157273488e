#pragma once

// The engine's export record of an entity's state, as a save or a replica reads it: the entity
// it names, its kind and name, and four state blocks, each the flag bytes, ids and channels of
// one of the entity's state records.

#include <cstdint>

#include "engine/actors/family_a_state_record.h"

struct StateExportBlock {
    uint8_t flags[4];
    int64_t idA;
    int64_t idB;
    FamilyAStateChannel channelA;
    FamilyAStateChannel channelB;

    // The block takes the record's flag bytes and state data.
    static void CopyFrom(StateExportBlock* block, const FamilyAStateRecord& record);
};

struct StateExportRecord {
    static constexpr int32_t kBlockCount = 4;
    int32_t entityId;
    uint64_t kind;
    uint64_t name;
    StateExportBlock blocks[kBlockCount];
};
