#pragma once

// A validator's handle record: the entity it validates, whether that entity's target record
// is active, and the character linked to it, which may veto its use. A character's trigger is
// one: held down while the character uses its item, for a duration or until it is let go.

#include <cstdint>

#include "engine/world/entity.h"

struct HandleRecord {
    EntityHandle handle;
    uint8_t targetActive = 0;
    EntityHandle linked;
    uint8_t active = 0;
    uint8_t hold = 0;  // the trigger is kept down between uses
    uint8_t keep = 0;
    float duration = 0.0f;
    uint32_t starts = 0;

    // The handle names a live entity, its target record is active and no linked character
    // vetoes the use.
    static bool IsAvailable(const HandleRecord* record);
    // A validator's record: the entity it validates (what its owner aims at) is live.
    static bool IsWithinReach(const HandleRecord* record) { return record->handle.IsLive(); }
    static bool IsActive(const HandleRecord* record) { return record->active != 0; }
    static void Start(HandleRecord* record, float duration, bool keep) {
        record->active = 1;
        record->duration = duration;
        record->keep = keep ? 1 : 0;
        ++record->starts;
    }
    static void Stop(HandleRecord* record) { record->active = 0; }
};
