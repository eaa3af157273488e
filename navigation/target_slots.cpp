#include "navigation/target_slots.h"

#include "engine/core/assert.h"

void TargetSlots::Reset(TargetSlots* slots) {
    for (Entry& entry : slots->entries) entry = Entry{};
    slots->occupied = 0;
}

int32_t TargetSlots::Find(const TargetSlots* slots, uint64_t key) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if ((slots->occupied >> i & 1u) != 0 && slots->entries[i].key == key) return i;
    }
    return -1;
}

int32_t TargetSlots::Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count,
                         GatherCallback gather, void* context) {
    if (!Check(Find(slots, key) < 0, "Find(slots, key) < 0", "target slot key already present")) return -1;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if ((slots->occupied >> i & 1u) != 0) continue;
        slots->entries[i] = Entry{key, nullptr, gather, context, capacity, count};
        slots->occupied = static_cast<uint8_t>(slots->occupied | (1u << i));
        return i;
    }
    Check(false, "free target slot", "every target slot is in use");
    return -1;
}

void TargetSlots::RemoveByKey(TargetSlots* slots, uint64_t key) {
    const int32_t index = Find(slots, key);
    if (index < 0) return;
    slots->entries[index] = Entry{};
    slots->occupied = static_cast<uint8_t>(slots->occupied & ~(1u << index));
}

void* TargetSlots::FindPayload(const TargetSlots* slots, uint64_t key) {
    const int32_t index = Find(slots, key);
    return index < 0 ? nullptr : slots->entries[index].payload;
}
