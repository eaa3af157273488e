#pragma once

// A character's scoring record as scripts reach it: its owner and the focus point scripts set.

#include <cstdint>
#include <cstring>

#include "engine/world/entity.h"

struct ScoringRecord {
    EntityHandle owner;
    uint8_t focus[16];

    // Copies the 16 bytes into the focus value; returns the stored copy.
    static const uint8_t* SetPoint(ScoringRecord* record, const void* value) {
        std::memcpy(record->focus, value, sizeof(record->focus));
        return record->focus;
    }
};
