/*
 * Builds the set inside the caller's memory without allocating, and zeroes each slot.
 */
#include "options/slot_record_set.h"

#include <new>

SlotRecordSet16* SlotRecordSet16::Construct(void* block) {
    auto* set = new (block) SlotRecordSet16;
    for (Slot& slot : set->slots) slot = Slot{};
    set->used = 0;
    set->reserved = 0;
    return set;
}
