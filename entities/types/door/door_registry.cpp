/*
 * Keeps two fixed-size lists of entity handles, doors and markers, and serves the walks, counts
 * and searches over them. Init has to run before anything can be added, since until then the pools
 * have no storage. List changes take the registry's lock exclusively and walks take it shared;
 * entries whose entity no longer resolves stay in place and are skipped. Doors also work with the
 * point table: adding a door marks the points around it dirty, and a reported point is marked when
 * a listed door is near. Clear empties the lists and restarts the counts.
 */
#include "entities/types/door/door_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/render/debug_draw.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kDoorChannel = 1;
constexpr HeapTag kRegistryTag{0, 0};
constexpr uint64_t kEntryAlignment = 16;
const Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kMarkerOffset{0.0f, 2.2f, 0.0f, 0.0f};

// Visits the live entries of a list in bit order: fn(entry slot, entity).
template <typename Visit>
void ForEachLive(const SlotPool* pool, Visit visit) {
    // The caller must hold the registry's lock, shared at least, for the whole walk. A visitor
    // returns true to go on and false to stop, so one that forgets to return true after a skipped
    // entry would cut the walk short.
    for (uint32_t i = 0; i < pool->occupancy.bitCount; ++i) {
        if (!pool->occupancy.Test(i)) continue;
        auto* entry = static_cast<EntityHandle*>(SlotPool::RecordAt(pool, i));
        WorldEntity* entity = entry->Resolve();
        if (entity != nullptr && !visit(entry, entity)) return;
    }
}

void FreeFirstMatching(SlotPool* pool, const EntityHandle& handle) {
    EntityHandle* match = nullptr;
    for (uint32_t i = 0; i < pool->occupancy.bitCount && match == nullptr; ++i) {
        if (!pool->occupancy.Test(i)) continue;
        auto* entry = static_cast<EntityHandle*>(SlotPool::RecordAt(pool, i));
        // Compares the stored handle itself rather than what it resolves to, so an entry can still
        // be removed after its entity is gone.
        if (entry->slot == handle.slot && entry->id == handle.id) match = entry;
    }
    // Frees one entry at most: a handle added twice needs two removals. An unknown handle changes
    // nothing.
    if (match != nullptr) SlotPool::Free(pool, match, 1);
}

// A list not yet set up has no room either: its pool allocates nothing.
bool Add(SlotPool* pool, const EntityHandle& handle) {
    auto* entry = static_cast<EntityHandle*>(SlotPool::Alloc(pool));
    if (entry == nullptr) return false;
    *entry = handle;
    return true;
}

float ScoreAt(const Vec4& player, const Vec4& forward, const Vec4& centre) {
    const Vec4 w = centre - player;
    const float lengthSquared = Dot3(w, w);
    const float d = lengthSquared < DoorRegistry::kTinyLengthSquared ? 0.0f : std::sqrt(lengthSquared);
    // The limit here must not be lower than the one that turns d into 0 above, or a length between
    // the two would divide by zero.
    const Vec4 u = lengthSquared <= DoorRegistry::kMinimumLengthSquared ? Vec4{} : w * (1.0f / d);
    const float distanceScore =
        RemapClamped(DoorRegistry::kNearScoringDistance, DoorRegistry::kFarScoringDistance, 0.0f, 1.0f, d);
    const float k = Dot3(forward, u);
    // Grows with how directly the player faces the point: at 60 degrees off, k is 0.5 and the
    // score 1.0, while beside or behind gives 0. As the two scores are multiplied, a 0 here makes
    // the whole score 0.
    const float directionScore = k <= 0.0f ? 0.0f : k >= 1.0f ? DoorRegistry::kMaxDirectionScore : 2.0f * k;
    return distanceScore * directionScore;
}

std::string DescribeDoors() {
    DoorRegistry* registry = GetDoorRegistry();
    // Held while the line is formatted, so the lists cannot change under it. The marker figure is
    // the number of occupied entries, which can exceed MarkerCount, as that leaves out handles
    // that no longer resolve.
    registry->lock.LockShared();
    char line[192];
    std::snprintf(line, sizeof(line),
                  "%llu registered, %llu refused, %llu copied to the world walk, %llu ready, %llu markers, "
                  "%llu follow steps",
                  static_cast<unsigned long long>(registry->doorsAdded),
                  static_cast<unsigned long long>(registry->doorsRefused),
                  static_cast<unsigned long long>(registry->doorsCopied),
                  static_cast<unsigned long long>(registry->doorsReady.load(std::memory_order_relaxed)),
                  static_cast<unsigned long long>(registry->markers.inUse),
                  static_cast<unsigned long long>(registry->followSteps.load(std::memory_order_relaxed)));
    registry->lock.UnlockShared();
    return line;
}

// Constructed at start-up, which is how the description gets registered under its heading; nothing
// else here refers to it.
const RunSummary::Registration kDoorSummary{"doors", &DescribeDoors};

// Under the registry's lock, taken exclusively.
void ResetCounts(DoorRegistry* registry) {
    registry->doorsAdded = registry->doorsRefused = registry->doorsRemoved = registry->doorsCopied = 0;
    registry->doorsReady.store(0, std::memory_order_relaxed);
    registry->followSteps.store(0, std::memory_order_relaxed);
}

}  // namespace

DoorRegistry::DoorRegistry() {
    // Construction only prepares the pools; their storage comes from Init.
    SlotPool::Construct(&doors);
    SlotPool::Construct(&markers);
}

DoorRegistry* GetDoorRegistry() {
    static DoorRegistry registry;
    return &registry;
}

// The lists are made once; each set-up starts the counts of a new run.
void DoorRegistry::Init(DoorRegistry* registry) {
    registry->lock.LockExclusive();
    ResetCounts(registry);
    // Guards the pools and the listener together, so a repeated set-up neither rebuilds lists in
    // use nor registers the listener again.
    if (registry->initialised == 0) {
        SlotPool::Init(&registry->doors, kCapacity, sizeof(EntityHandle), &kRegistryTag, kEntryAlignment);
        SlotPool::Init(&registry->markers, kCapacity, sizeof(EntityHandle), &kRegistryTag, kEntryAlignment);
        PointTable::AddListener(GetPointTable(), registry);
        registry->initialised = 1;
    }
    registry->lock.UnlockExclusive();
}

bool DoorRegistry::AddDoor(DoorRegistry* registry, const EntityHandle& handle) {
    registry->lock.LockExclusive();
    const DoorEntityBase* door = DoorEntityBase::Cast(handle.Resolve());
    // Refuses a registry not yet set up, a full list and a handle that does not resolve to a door.
    // Each refusal is counted, and the lock has to be released on this path too.
    if (registry->doors.base == nullptr || registry->doors.IsFull() || door == nullptr) {
        ++registry->doorsRefused;
        registry->lock.UnlockExclusive();
        return false;
    }
    Vec4 sphere = door->GetBoundingCentre();
    // The centre's fourth component is overwritten to carry the search radius, which turns the
    // point into a sphere.
    sphere.w = kCollectionRadius;
    uint64_t near[kCollectWords] = {};
    PointTable* table = GetPointTable();
    PointTable::CollectNear(table, sphere, 2, near);
    // The result can be ignored: room was checked above under the same exclusive lock, so no other
    // thread can have taken the last entry.
    Add(&registry->doors, handle);
    ++registry->doorsAdded;
    // The near points come back as a bit set, 64 to a word. Each pass takes the lowest set bit and
    // then clears it: bit 3 of word 2 is point 2 * 64 + 3 = 131.
    for (int32_t word = 0; word < kCollectWords; ++word)
        for (uint64_t bits = near[word]; bits != 0; bits &= bits - 1)
            PointTable::MarkDirty(table, static_cast<uint16_t>(word * 64 + __builtin_ctzll(bits)));
    registry->lock.UnlockExclusive();
    return true;
}

bool DoorRegistry::AddMarker(DoorRegistry* registry, const EntityHandle& handle) {
    registry->lock.LockExclusive();
    // Unlike a door, a marker is not checked for its type or even for being alive; a full or
    // unprepared list is the only reason for false, and that is not counted as a refusal.
    const bool added = Add(&registry->markers, handle);
    registry->lock.UnlockExclusive();
    return added;
}

void DoorRegistry::RemoveDoor(DoorRegistry* registry, const EntityHandle& handle) {
    registry->lock.LockExclusive();
    const uint64_t before = registry->doors.inUse;
    FreeFirstMatching(&registry->doors, handle);
    // Adds the drop in occupied entries, so removing a handle that was not listed counts as 0.
    registry->doorsRemoved += before - registry->doors.inUse;
    registry->lock.UnlockExclusive();
}

void DoorRegistry::RemoveMarker(DoorRegistry* registry, const EntityHandle& handle) {
    registry->lock.LockExclusive();
    FreeFirstMatching(&registry->markers, handle);
    registry->lock.UnlockExclusive();
}

// Writes at most n pointers, so out must have room for n. Entries that no longer resolve take no
// place in it, and the return value tells how many were written.
int32_t DoorRegistry::CopyDoors(DoorRegistry* registry, WorldEntity** out, int32_t n) {
    if (n <= 0) return 0;
    int32_t stored = 0;
    registry->lock.LockShared();
    ForEachLive(&registry->doors, [&](EntityHandle*, WorldEntity* door) {
        out[stored++] = door;
        // Tested after the store: with n = 2 the second door makes this false and ends the walk
        // before a third could be written.
        return stored < n;
    });
    registry->doorsCopied += static_cast<uint64_t>(stored);
    registry->lock.UnlockShared();
    return stored;
}

void DoorRegistry::OnPointEntry(const PointEntry* entry, uint16_t index) {
    // Only entries of kind 1 concern doors; leaving here saves the lock and the walk for all
    // others.
    if (PointEntry::Kind(entry) != 1) return;
    const Vec4 p = entry->position;
    lock.LockShared();
    ForEachLive(&doors, [&](EntityHandle*, WorldEntity* entity) {
        const DoorEntityBase* door = DoorEntityBase::Cast(entity);
        // The counterpart of the marking in AddDoor for points reported while doors are already
        // listed. Both sides are squared, which spares a root for each door, and a point exactly
        // at the radius does not count.
        if (door != nullptr && DistanceSquared3(p, door->GetBoundingCentre()) < kPointRadius * kPointRadius)
            PointTable::MarkDirty(GetPointTable(), index);
        return true;
    });
    lock.UnlockShared();
}

// A winning marker stands with its own rotation: the one kept from the door walk belongs to
// another object (or is none at all when no door was listed).
bool DoorRegistry::FindBestInFront(Transform* out) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    const Vec4 p = player->transform.position;
    const Vec4 f = Transform::Rotate(&player->transform, kForward);
    // Starts below the lowest direction score so that a candidate scoring 0 can still be taken
    // when nothing better turns up.
    float best = -1.0f;
    bool found = false;
    Transform kept{};
    lock.LockShared();
    ForEachLive(&doors, [&](EntityHandle*, WorldEntity* entity) {
        const DoorEntityBase* door = DoorEntityBase::Cast(entity);
        if (door == nullptr) return true;
        const Vec4 c = door->GetBoundingCentre();
        const float score = ScoreAt(p, f, c);
        // The strict comparison lets the earlier candidate win a tie. Since doors are walked
        // first, a marker has to score higher than the best door to replace it.
        if (score > best) {
            best = score;
            found = true;
            kept.position = c;
            kept.rotation = door->transform.rotation;
        }
        return true;
    });
    ForEachLive(&markers, [&](EntityHandle*, WorldEntity* marker) {
        const PropertyComponent* component = Entity::GetPropertyComponent(marker);
        // A marker's position comes from its property component, so one without it cannot be
        // scored and is passed over.
        if (component == nullptr) return true;
        const Vec4 c = *PropertyComponent::GetPosition(component);
        const float score = ScoreAt(p, f, c);
        if (score > best) {
            best = score;
            found = true;
            kept.position = c;
            kept.rotation = marker->transform.rotation;
        }
        return true;
    });
    lock.UnlockShared();
    // The caller's transform is written only on success; after a false result it still holds what
    // it held before.
    if (found) *out = kept;
    return found;
}

void DoorRegistry::DrawDebug(DoorRegistry* registry) {
    // The switch is read before the lock is taken, so with drawing off the call costs next to
    // nothing.
    if (registry->debugDraw == 0) return;
    DebugDrawStyle style;
    DebugDraw::InitParams(&style);
    registry->lock.LockShared();
    ForEachLive(&registry->doors, [&](EntityHandle*, WorldEntity* entity) {
        if (const DoorEntityBase* door = DoorEntityBase::Cast(entity))
            DebugDraw::DrawPointMarker(style, door->GetBoundingCentre() + kMarkerOffset, kDoorColour,
                                       kMarkerSize, 3);
        return true;
    });
    ForEachLive(&registry->markers, [&](EntityHandle*, WorldEntity* marker) {
        if (const PropertyComponent* component = Entity::GetPropertyComponent(marker))
            DebugDraw::DrawPointMarker(style, *PropertyComponent::GetPosition(component) + kMarkerOffset,
                                       kMarkerColour, kMarkerSize, 3);
        return true;
    });
    registry->lock.UnlockShared();
}

namespace {

int32_t CountLive(DoorRegistry* registry, const SlotPool* pool) {
    int32_t count = 0;
    registry->lock.LockShared();
    // The comma expression counts the entry and then returns true to keep the walk going. Only
    // handles that still resolve are counted.
    ForEachLive(pool, [&](EntityHandle*, WorldEntity*) { return ++count, true; });
    registry->lock.UnlockShared();
    return count;
}

}  // namespace

int32_t DoorRegistry::DoorCount(DoorRegistry* registry) {
    return CountLive(registry, &registry->doors);
}

int32_t DoorRegistry::MarkerCount(DoorRegistry* registry) {
    return CountLive(registry, &registry->markers);
}

void DoorRegistry::NoteReady(DoorRegistry* registry) {
    // An atomic add, so callers need not hold the registry's lock. Relaxed order is enough for a
    // plain tally that orders no other data.
    registry->doorsReady.fetch_add(1, std::memory_order_relaxed);
}

void DoorRegistry::NoteFollowStep(DoorRegistry* registry) {
    registry->followSteps.fetch_add(1, std::memory_order_relaxed);
}

void DoorRegistry::ReportShutdown(DoorRegistry* registry) {
    // The figures are copied under the lock and logged after it is released, so writing the log
    // holds nobody up. Call this before Clear, which sets the removed count back to 0.
    registry->lock.LockShared();
    const uint64_t removed = registry->doorsRemoved;
    const uint64_t listed = registry->doors.inUse;
    registry->lock.UnlockShared();
    LogToChannel(kDoorChannel, "doors at shut-down: %llu left the registry, %llu still listed",
                 static_cast<unsigned long long>(removed), static_cast<unsigned long long>(listed));
}

void DoorRegistry::Clear(DoorRegistry* registry) {
    // The initialised mark is left set, so a later Init restarts the counts without setting up the
    // lists or adding the listener a second time.
    registry->lock.LockExclusive();
    SlotPool::Reset(&registry->doors);
    SlotPool::Reset(&registry->markers);
    ResetCounts(registry);
    registry->lock.UnlockExclusive();
}
