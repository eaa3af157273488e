#pragma once

// What interrupts a character's own course while it lasts (a reaction or an imposed action);
// the character names it through GetInterrupt, and modules give way while it is there.

#include <cstdint>

struct InterruptRecord {
    // Whether the interruption still runs.
    static bool IsActive(const InterruptRecord* record) { return record != nullptr && record->active != 0; }

    uint8_t active = 1;
};
