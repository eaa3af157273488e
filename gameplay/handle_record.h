#pragma once

// A validator's handle record: the entity it validates, whether that entity's target record
// is active, and the character linked to it, which may veto its use.

#include <cstdint>

#include "engine/world/entity.h"

struct HandleRecord {
    EntityHandle handle;
    uint8_t targetActive = 0;
    EntityHandle linked;

    // The handle names a live entity, its target record is active and no linked character
    // vetoes the use.
    static bool IsAvailable(const HandleRecord* record);
};
