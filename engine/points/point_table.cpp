/*
 * Holds the points in fixed arrays addressed by point index, inside one table that lives as long
 * as the process. SetLevelPoint and AddDynamic copy an entry in, mark it live and then tell the
 * listeners; Remove only clears the live mark, and the lookups and searches skip entries without
 * it. The searches walk the indices upwards, which is what settles ties and the order of results.
 * Use stamps go through useLock, while reservations and dirty bits are relaxed atomics outside
 * that lock.
 */
#include "engine/points/point_table.h"

#include <cmath>
#include <new>

namespace {

// The braces zero the entries, so a new table has no live points. The static local is initialised
// once even if several threads make the first call, and the table is never deleted, so pointers to
// it stay valid through shutdown.
PointTable* MakeTable() {
    // About a megabyte: kept out of the static image and built once.
    static PointTable* table = new PointTable{};
    return table;
}

void NotifyListeners(PointTable* table, uint16_t index) {
    // Listeners get a pointer into the table, not a copy, so what it points to changes when the
    // index is filled again.
    for (int32_t i = 0; i < table->listenerCount; ++i)
        table->listeners[i]->OnPointEntry(&table->entries[index], index);
}

}  // namespace

const PointNavLocation* PointData::GetNavLocation(const PointData* data) {
    return data->hasNavLocation != 0 ? &data->navLocation : nullptr;
}

bool PointTable::SetLevelPoint(PointTable* table, uint16_t index, const PointEntry& entry) {
    if (index >= kLevelCount) return false;
    table->entries[index] = entry;
    // Set after the copy, because the copy brings the caller's own live byte with it, which may be
    // 0.
    table->entries[index].live = 1;
    NotifyListeners(table, index);
    return true;
}

uint16_t PointTable::AddDynamic(PointTable* table, const PointEntry& entry) {
    for (int32_t k = 0; k < kDynamicCount; ++k) {
        // Slot k is index 8576 + k, so the last one, k = 63, is 8639. A removed slot is found
        // again by the next call that reaches it.
        PointEntry& slot = table->entries[kFirstDynamic + k];
        if (slot.live != 0) continue;
        slot = entry;
        slot.live = 1;
        NotifyListeners(table, static_cast<uint16_t>(kFirstDynamic + k));
        return static_cast<uint16_t>(kFirstDynamic + k);
    }
    return kNoPoint;
}

void PointTable::Remove(PointTable* table, uint16_t index, int32_t /*removalArgument*/) {
    if (index >= kCount) return;
    table->entries[index].live = 0;
    // Without this, a later point given the same index would start out as moving. The rest of the
    // entry stays in memory, hidden by the cleared live mark.
    SetMoving(table, index, false);
}

const PointEntry* PointTable::Find(const PointTable* table, uint16_t index) {
    if (index >= kCount || table->entries[index].live == 0) return nullptr;
    return &table->entries[index];
}

void PointTable::SetMoving(PointTable* table, uint16_t index, bool moving) {
    if (index >= kCount) return;
    // The 1 must be 64 bits wide, since the shift goes up to 63. Index 130 is bit 2 of word 2.
    const uint64_t bit = uint64_t{1} << (index % 64);
    table->moving[index / 64] = moving ? table->moving[index / 64] | bit : table->moving[index / 64] & ~bit;
}

bool PointTable::IsMoving(const PointTable* table, uint16_t index) {
    return index < kCount && (table->moving[index / 64] >> (index % 64) & 1u) != 0;
}

void PointTable::Reset(PointTable* table) {
    for (PointEntry& entry : table->entries) entry.live = 0;
    for (uint64_t& word : table->moving) word = 0;
    // Plain stores, unlike the atomics in Reserve and MarkDirty, so no other thread may be using
    // the table during a reset. Listeners stay registered and are not told.
    for (uint16_t& held : table->reservations) held = 0;
    for (uint64_t& word : table->dirty) word = 0;
    table->dynamicSource = nullptr;
    const RwExclusiveHold exclusive(&table->useLock);
    // Clearing the bits is enough: GetLastUse does not read a stamp whose bit is clear, so old
    // times may stay in lastUse.
    for (uint64_t& word : table->used) word = 0;
}

void PointTable::StampUse(PointTable* table, uint16_t index, GameTime now) {
    if (index >= kCount) return;
    const RwExclusiveHold exclusive(&table->useLock);
    // Bit and stamp change under one exclusive hold, so a reader never sees the bit set with the
    // stamp still unwritten.
    table->used[index / 64] |= uint64_t{1} << (index % 64);
    table->lastUse[index] = now;
}

bool PointTable::GetLastUse(PointTable* table, uint16_t index, GameTime* out) {
    if (index >= kCount) return false;
    const RwSharedHold shared(&table->useLock);
    if ((table->used[index / 64] & (uint64_t{1} << (index % 64))) == 0) return false;
    *out = table->lastUse[index];
    return true;
}

void PointTable::CollectNear(const PointTable* table, const Vec4& sphere, int32_t kind, uint64_t* bits) {
    if (kind != 2) return;
    // Squared distances are compared to avoid a root. Bits are only added to the caller's words,
    // so they must be cleared first unless results are to be merged.
    const float radiusSquared = sphere.w * sphere.w;
    for (int32_t i = 0; i < kCount; ++i) {
        const PointEntry& entry = table->entries[i];
        if (entry.live != 0 && DistanceSquared3(entry.position, sphere) <= radiusSquared)
            bits[i / 64] |= 1ull << (i % 64);
    }
}

// Marks come from several workers at once: each sets its bit atomically.
void PointTable::MarkDirty(PointTable* table, uint16_t index) {
    if (index >= kCount) return;
    __atomic_fetch_or(&table->dirty[index / 64], 1ull << (index % 64), __ATOMIC_RELAXED);
}

bool PointTable::IsDirty(const PointTable* table, uint16_t index) {
    return index < kCount &&
           (__atomic_load_n(&table->dirty[index / 64], __ATOMIC_RELAXED) >> (index % 64) & 1u) != 0;
}

bool PointTable::AddListener(PointTable* table, PointTableListener* listener) {
    for (int32_t i = 0; i < table->listenerCount; ++i)
        if (table->listeners[i] == listener) return true;
    if (table->listenerCount >= kListenerCapacity) return false;
    table->listeners[table->listenerCount++] = listener;
    return true;
}

void PointTable::RemoveListener(PointTable* table, PointTableListener* listener) {
    int32_t kept = 0;
    // Closes the gap in place and keeps the order of the others. An unknown listener changes
    // nothing.
    for (int32_t i = 0; i < table->listenerCount; ++i)
        if (table->listeners[i] != listener) table->listeners[kept++] = table->listeners[i];
    table->listenerCount = kept;
}

PointTable* GetPointTable() {
    return MakeTable();
}

uint16_t PointTable::FindNearest(const PointTable* table, int32_t kind, const PointSearchOrigin& origin,
                                 float radius, int32_t) {
    uint16_t best = kNoPoint;
    float bestSquared = radius * radius;
    for (int32_t i = 0; i < kCount; ++i) {
        const PointEntry& entry = table->entries[i];
        if (entry.live == 0 || PointEntry::Kind(&entry) != kind) continue;
        const float squared = DistanceSquared3(entry.position, origin.position);
        // A point exactly on the radius is accepted as the first find, but later equals are
        // refused. With radius 5 the limit starts at 25: a first point at 25 is taken, a second at
        // 25 is not.
        if (squared > bestSquared || (best != kNoPoint && squared == bestSquared)) continue;
        best = static_cast<uint16_t>(i);
        bestSquared = squared;
    }
    return best;
}

int32_t PointTable::Query(const PointTable* table, const Vec4& centre, float halfExtent, PointFilter filter,
                          void* filterRecord, uint16_t* out, int32_t capacity) {
    int32_t count = 0;
    // Stops as soon as out is full, so a small capacity keeps the lowest matching indices, and
    // zero writes nothing.
    for (int32_t i = 0; i < kCount && count < capacity; ++i) {
        const PointEntry& entry = table->entries[i];
        if (entry.live == 0) continue;
        const Vec4 d = entry.position - centre;
        if (std::fabs(d.x) > halfExtent || std::fabs(d.y) > halfExtent || std::fabs(d.z) > halfExtent)
            continue;
        const auto index = static_cast<uint16_t>(i);
        // Runs last, so the filter sees only live points inside the box.
        if (filter != nullptr && !filter(filterRecord, index)) continue;
        out[count++] = index;
    }
    return count;
}

void PointTable::Reserve(PointTable* table, uint16_t index) {
    if (index >= kCount) return;
    __atomic_fetch_add(&table->reservations[index], 1, __ATOMIC_RELAXED);
}

void PointTable::Release(PointTable* table, uint16_t index, int32_t count) {
    if (index >= kCount) return;
    uint16_t held = __atomic_load_n(&table->reservations[index], __ATOMIC_RELAXED);
    uint16_t next;
    do {
        // Clamped before narrowing: 2 held less 5 would otherwise wrap to 65533. A failed exchange
        // reloads held, so the next turn works from the current count.
        next = static_cast<uint16_t>(count >= held ? 0 : held - count);
    } while (!__atomic_compare_exchange_n(&table->reservations[index], &held, next, true, __ATOMIC_RELAXED,
                                          __ATOMIC_RELAXED));
}

int32_t PointTable::ReservationCount(const PointTable* table, uint16_t index) {
    return index < kCount ? __atomic_load_n(&table->reservations[index], __ATOMIC_RELAXED) : 0;
}
