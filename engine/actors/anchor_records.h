#pragma once

// The engine's anchor records: each holds the handle of an anchor entity. Index -1 is the
// default record, the one a level names for entities that name no anchor of their own.

#include <cstdint>

#include "engine/world/entity.h"

struct AnchorRecord {
    EntityHandle handle;
};

namespace AnchorRecords {

constexpr int32_t kDefault = -1;

// The record of that index, or null when there is none.
AnchorRecord* Get(int32_t index);
// Gives the default record the handle (a record comes into being).
void SetDefault(const EntityHandle& handle);
// No records any more.
void Clear();

}  // namespace AnchorRecords
