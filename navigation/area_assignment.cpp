/*
 * Keeps two fixed-size tables behind one lock: the area each actor is assigned to, and the latest
 * visits to each area. Team occupancy is counted from the first table by matching area handles.
 * RecordVisit looks the area up in the area pool and works out the direction to its boundary
 * before it files the visit in the second. Entries are overwritten in place and go away only when
 * ClearAssignments empties both tables.
 */
#include <mutex>

#include "engine/world/entity.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"

namespace {

struct Assignment {
    EntityHandle actor;
    AreaHandle area;
};

constexpr int32_t kAssignmentCapacity = 256;
constexpr AreaHandle kNoArea{0xffffffffu, 0xffff};

// Guards both tables and both counts.
std::mutex g_assignmentLock;
Assignment g_assignments[kAssignmentCapacity];
int32_t g_assignmentCount = 0;

struct VisitEntry {
    uint32_t areaId;
    AreaAssignment::AreaVisit ring[AreaAssignment::kVisitRingCapacity];
    int32_t next;   // where the next visit goes
    int32_t count;  // how many the ring holds
};
VisitEntry g_visits[AreaAssignment::kVisitAreaCapacity];
int32_t g_visitEntryCount = 0;

// The caller must hold g_assignmentLock. The match is on the area id alone, so visits can still be
// read after the area has left the pool.
VisitEntry* FindVisitEntry(uint32_t areaId) {
    for (int32_t i = 0; i < g_visitEntryCount; ++i)
        if (g_visits[i].areaId == areaId) return &g_visits[i];
    return nullptr;
}

}  // namespace

AreaHandle* AreaAssignment::GetAreaOfActor(AreaHandle* out, const WorldEntity* actor) {
    *out = kNoArea;
    if (actor == nullptr) return out;
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_assignmentLock);
    for (int32_t i = 0; i < g_assignmentCount; ++i) {
        if (g_assignments[i].actor != handle) continue;
        *out = g_assignments[i].area;
        break;
    }
    return out;
}

// A repeated call replaces the actor's area, so an actor has at most one entry. A full table
// refuses only actors it does not hold yet.
bool AreaAssignment::AssignArea(const WorldEntity* actor, const AreaHandle& area) {
    const EntityHandle handle = actor->GetHandle();
    const std::lock_guard hold(g_assignmentLock);
    for (int32_t i = 0; i < g_assignmentCount; ++i) {
        if (g_assignments[i].actor != handle) continue;
        g_assignments[i].area = area;
        return true;
    }
    if (g_assignmentCount == kAssignmentCapacity) return false;
    g_assignments[g_assignmentCount++] = {handle, area};
    return true;
}

int32_t Area::CountTeamOccupants(const Area* area, uint8_t team) {
    const AreaPool* pool = GetAreaPool();
    // The slot is worked out from the record's position in the pool, so the pointer must lie
    // inside the pool's array. An area kept elsewhere has no slot and answers 0.
    if (area < pool->records || area >= pool->records + AreaPool::kSlotCount) return 0;
    const AreaHandle own{area->id, static_cast<uint16_t>(area - pool->records)};
    const std::lock_guard hold(g_assignmentLock);
    int32_t count = 0;
    for (int32_t i = 0; i < g_assignmentCount; ++i) {
        const Assignment& a = g_assignments[i];
        if (a.area.id != own.id || a.area.slot != own.slot) continue;
        // Entries of actors that are gone stay in the table; their handles no longer resolve, so
        // they are not counted.
        const WorldEntity* actor = a.actor.Resolve();
        if (actor != nullptr && actor->team == team) ++count;
    }
    return count;
}

void AreaAssignment::ClearAssignments() {
    const std::lock_guard hold(g_assignmentLock);
    // Setting the counts is enough: searches stop at them, and a visit entry is wiped when it is
    // taken again.
    g_assignmentCount = 0;
    g_visitEntryCount = 0;
}

bool AreaAssignment::RecordVisit(const AreaHandle& area, const Vec4& position) {
    const Area* record = AreaPool::Get(GetAreaPool(), area);
    if (record == nullptr) return false;
    Vec4 sphere;
    const Area* shape = nullptr;
    Area::ResolvePosition(record, &sphere, &shape);
    // Stays zero when the position lies on the boundary and has no direction; the visit is
    // recorded all the same.
    Vec4 outward{};
    float distance = 0.0f;
    ComputeBoundaryDirection(position, shape, sphere, &outward, &distance);
    const GameTime now = GetEntityClock()->now;
    const std::lock_guard hold(g_assignmentLock);
    VisitEntry* entry = FindVisitEntry(area.id);
    if (entry == nullptr) {
        if (g_visitEntryCount == kVisitAreaCapacity) return false;
        entry = &g_visits[g_visitEntryCount++];
        *entry = VisitEntry{};
        entry->areaId = area.id;
    }
    entry->ring[entry->next] = AreaVisit{position, outward, now};
    entry->next = (entry->next + 1) % kVisitRingCapacity;
    if (entry->count < kVisitRingCapacity) ++entry->count;
    return true;
}

int32_t AreaAssignment::GetRecentVisits(const AreaHandle& area, AreaVisit* out, int32_t capacity) {
    const std::lock_guard hold(g_assignmentLock);
    const VisitEntry* entry = FindVisitEntry(area.id);
    if (entry == nullptr) return 0;
    int32_t count = 0;
    // Goes from newest to oldest. The newest visit lies just before next, and adding the capacity
    // keeps the index from going negative: with next at 0, the first step reads the last slot of
    // the ring.
    for (int32_t i = 1; i <= entry->count && count < capacity; ++i)
        out[count++] = entry->ring[(entry->next - i + kVisitRingCapacity) % kVisitRingCapacity];
    return count;
}
