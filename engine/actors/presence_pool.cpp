/*
 * Hands out records from a fixed array and keeps their areas in a second, packed array, both under
 * one mutex. Take marks a record taken, Refresh and ClearFlagBits find it again by the address of
 * its words, and Give clears it for the next taker. The PresenceAreas functions find an area by
 * its record's address. Helpers whose names end in Locked expect the mutex to be held already.
 */
#include "engine/actors/presence_pool.h"

#include <mutex>

#include "engine/actors/presence_areas.h"
#include "engine/actors/presence_flags.h"

namespace {

std::mutex g_lock;
PresencePoolRecord g_records[PresencePool::kCapacity];

// One area per record at most; a record need not come from the pool to hold one.
struct HeldArea {
    const PresencePoolRecord* record;
    Vec4 corners[PresenceAreas::kCorners];
};
// Entries 0 to g_areaCount - 1 are in use; those beyond may hold leftovers and are not searched.
HeldArea g_areas[PresencePool::kCapacity];
int32_t g_areaCount = 0;

HeldArea* FindAreaLocked(const PresencePoolRecord* record) {
    for (int32_t i = 0; i < g_areaCount; ++i)
        if (g_areas[i].record == record) return &g_areas[i];
    return nullptr;
}

// With areas for records p, q and r, clearing p copies r's area into slot 0 and leaves a count of
// 2. Areas therefore move, and a HeldArea pointer is good only while the lock is held.
void ClearAreaLocked(const PresencePoolRecord* record) {
    HeldArea* area = FindAreaLocked(record);
    if (area != nullptr) *area = g_areas[--g_areaCount];  // the last area fills the gap
}

// The z-x cross product of (b - a) and (p - a): its sign says on which side of a->b p lies.
float Side(const Vec4& a, const Vec4& b, const Vec4& p) {
    // In (x, z), with a at (0, 0) and b at (1, 0), the point (0, 1) gives 1, (0, -1) gives -1, and
    // (3, 0), which is on the line, gives 0.
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
}

}  // namespace

namespace PresencePool {

PresencePoolRecord* Take() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) {
        if ((record.words[0] & PresencePoolRecord::kTakenBit) != 0) continue;
        // Cleared first, because this assignment wipes word 0 and would take the taken bit with
        // it.
        record = PresencePoolRecord{};
        record.words[0] = PresencePoolRecord::kTakenBit;
        return &record;
    }
    return nullptr;
}

void Give(PresencePoolRecord* record) {
    if (record == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    // The area goes with the record: the next taker may get the same address and would otherwise
    // inherit it.
    ClearAreaLocked(record);
    *record = PresencePoolRecord{};
}

int32_t TakenCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    int32_t taken = 0;
    for (const PresencePoolRecord& record : g_records)
        if ((record.words[0] & PresencePoolRecord::kTakenBit) != 0) ++taken;
    return taken;
}

bool Refresh(const uint64_t* words, float level, const Vec4& vector, uint8_t team) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) {
        // Compares addresses, not contents, so the caller must pass the words array of the pool
        // record itself, not a copy.
        if (record.words != words || (record.words[0] & PresencePoolRecord::kTakenBit) == 0) continue;
        record.level = level;
        record.vector = vector;
        record.team = team;
        return true;
    }
    return false;
}

bool ClearFlagBits(const uint64_t* words, uint64_t bits) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) {
        if (record.words != words || (record.words[0] & PresencePoolRecord::kTakenBit) == 0) continue;
        // The taken bit is masked out of the request, so only Give or Reset frees a record. With
        // word 0 at 0x7 and bits 0x5, just 0x4 is cleared and 0x3 remains.
        record.words[0] &= ~(bits & ~PresencePoolRecord::kTakenBit);
        return true;
    }
    return false;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (PresencePoolRecord& record : g_records) record = PresencePoolRecord{};
    // Dropping the count is enough, since entries past it are not read and Update overwrites them
    // on reuse.
    g_areaCount = 0;
}

}  // namespace PresencePool

namespace PresenceAreas {

bool Update(const PresencePoolRecord* record, const Vec4 (&corners)[kCorners]) {
    if (record == nullptr) return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    HeldArea* area = FindAreaLocked(record);
    if (area == nullptr) {
        // Reached only for a record without an area; one that has an area can change it even when
        // the table is full.
        if (g_areaCount == PresencePool::kCapacity) return false;
        area = &g_areas[g_areaCount++];
        area->record = record;
    }
    for (int32_t i = 0; i < kCorners; ++i) area->corners[i] = corners[i];
    return true;
}

bool Find(const PresencePoolRecord* record, Vec4 (&out)[kCorners]) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const HeldArea* area = FindAreaLocked(record);
    if (area == nullptr) return false;
    for (int32_t i = 0; i < kCorners; ++i) out[i] = area->corners[i];
    return true;
}

bool Contains(const PresencePoolRecord* record, const Vec4& point) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const HeldArea* area = FindAreaLocked(record);
    if (area == nullptr) return false;
    // Inside a convex area the point is on the same side of every edge, whichever way round the
    // corners go.
    bool left = false;
    bool right = false;
    for (int32_t i = 0; i < kCorners; ++i) {
        // The remainder closes the ring: for i = 3 the edge runs from corner 3 back to corner 0.
        const float side = Side(area->corners[i], area->corners[(i + 1) % kCorners], point);
        left = left || side > 0.0f;
        right = right || side < 0.0f;
    }
    // For corners (0, 0), (2, 0), (2, 2), (0, 2) in (x, z), the point (1, 1) gives 2 on every edge
    // and is inside, while (3, 1) gives 2 on the first and -2 on the second and is outside. A side
    // of 0 sets neither flag, which is how edges count as inside.
    return !(left && right);
}

void Clear(const PresencePoolRecord* record) {
    const std::lock_guard<std::mutex> hold(g_lock);
    ClearAreaLocked(record);
}

int32_t Count() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_areaCount;
}

}  // namespace PresenceAreas
