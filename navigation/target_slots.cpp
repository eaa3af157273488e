#include "navigation/target_slots.h"

void TargetSlots::Reset(TargetSlots* slots) {
    for (Entry& entry : slots->entries) entry = Entry{};
    slots->occupied = 0;
}
