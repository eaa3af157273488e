/*
 * Hands out slots in one process-wide table, writing the occupancy bit and the entry together.
 * Both changes take the mutex first and the exclusive lock second; keep that order, since
 * reversing it in one place could deadlock.
 */
#include "families/entity_family_a_registry.h"

#include <bit>

int32_t EntityFamilyARegistry::Add(EntityFamilyARegistry* registry, const FamilyAEntry& entry) {
    Mutex::Lock(&registry->mutex, &registry->mutex);
    registry->lock.LockExclusive();
    int32_t slot = -1;
    for (int32_t w = 0; w < kWordCount && slot < 0; ++w) {
        if (registry->occupancy[w] == ~uint64_t{0}) continue;
        // Counting the trailing ones gives the lowest clear bit: with word 0 full and word 1 at
        // 0b0111, the slot is 64 + 3 = 67.
        slot = w * 64 + std::countr_one(registry->occupancy[w]);
        registry->occupancy[w] |= uint64_t{1} << (slot % 64);
        registry->entries[slot] = entry;
    }
    registry->lock.UnlockExclusive();
    Mutex::Unlock(&registry->mutex);
    return slot;
}

void EntityFamilyARegistry::Reset(EntityFamilyARegistry* registry) {
    Mutex::Lock(&registry->mutex, &registry->mutex);
    registry->lock.LockExclusive();
    for (uint64_t& word : registry->occupancy) word = 0;
    for (FamilyAEntry& entry : registry->entries) entry = FamilyAEntry{};
    registry->lock.UnlockExclusive();
    Mutex::Unlock(&registry->mutex);
}

EntityFamilyARegistry* GetEntityFamilyARegistry() {
    static EntityFamilyARegistry registry;
    return &registry;
}
