/*
 * Computes the segments of a leaf turning about its anchor and keeps such objects in a fixed pool
 * behind a reader-writer lock. A bit mask marks the taken slots; Add and Remove change mask and
 * slot together under the exclusive lock, and CollectLive reads both under the shared one. The
 * index Add returns is what Remove needs later.
 */
#include "entities/hinged_object.h"

#include <bit>
#include <cmath>

namespace {
HingedObjectPool g_pool;

Vec4 FreeEnd(const HingedObject* object, float angle) {
    const Vec4 anchor = object->GetAnchor();
    return {anchor.x + object->width * std::cos(angle), anchor.y + object->width * std::sin(angle), anchor.z,
            anchor.w};
}
}  // namespace

HingedObjectPool* GetHingedObjectPool() {
    return &g_pool;
}

Segment HingedObject::GetSweepSegment(float toward) const {
    return {FreeEnd(this, GetCurrentAngle()), FreeEnd(this, toward)};
}

Segment HingedObject::GetSpanSegment() const {
    return {GetAnchor(), FreeEnd(this, GetCurrentAngle())};
}

int32_t HingedObjectPool::Add(HingedObjectPool* pool, const WorldEntity* owner, HingedObject* object) {
    pool->lock.LockExclusive();
    int32_t taken = -1;
    for (int32_t word = 0; word < kCapacity / 64 && taken < 0; ++word) {
        // A full word is skipped, so the bit found below is at most 63 and the shift stays
        // defined.
        if (pool->occupancy[word] == ~uint64_t{0}) continue;
        const int32_t bit = std::countr_one(pool->occupancy[word]);
        pool->occupancy[word] |= uint64_t{1} << bit;
        // In word 1 with its low bits at 0111, the bit is 3 and the slot is 67.
        taken = word * 64 + bit;
        pool->slots[taken] = Slot{EntityHandle::FromEntity(owner), object};
    }
    pool->lock.UnlockExclusive();
    return taken;
}

void HingedObjectPool::Remove(HingedObjectPool* pool, int32_t slot) {
    if (slot < 0 || slot >= kCapacity) return;
    pool->lock.LockExclusive();
    pool->occupancy[slot / 64] &= ~(uint64_t{1} << (slot % 64));
    pool->slots[slot] = Slot{};
    pool->lock.UnlockExclusive();
}

int32_t HingedObjectPool::CollectLive(HingedObjectPool* pool, HingedObject** out, int32_t capacity) {
    if (capacity <= 0) return 0;
    int32_t count = 0;
    pool->lock.LockShared();
    // Only set bits are walked, so a walked slot is always occupied.
    for (int32_t word = 0; word < kCapacity / 64 && count < capacity; ++word) {
        // bits &= bits - 1 clears the lowest set bit, which gives ascending slots: 1010 yields 1,
        // then 3.
        for (uint64_t bits = pool->occupancy[word]; bits != 0 && count < capacity; bits &= bits - 1) {
            const int32_t index = word * 64 + std::countr_zero(bits);
            const Slot& slot = pool->slots[index];
            if (slot.handle.Resolve() != nullptr) out[count++] = slot.object;
        }
    }
    pool->lock.UnlockShared();
    return count;
}
