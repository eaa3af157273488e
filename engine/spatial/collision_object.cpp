/*
 * Keeps a fixed table of collision objects, found by owner through a linear search under one
 * mutex. Owners are held as handles, so a slot whose entity is gone stops matching and Create may
 * take it over. A count of the slots in use lets the frequent lookups return without locking while
 * the table is empty. Create comes first: the setters and the filter registration change nothing
 * for an owner without an object.
 */
#include "engine/spatial/collision_object.h"

#include <atomic>
#include <mutex>

#include "engine/world/entity_now.h"

namespace {

struct ObjectTable {
    std::mutex mutex;
    CollisionObject objects[CollisionObjects::kCapacity];
    std::atomic<int32_t> live{0};  // objects handed out and not destroyed; probes skip the table at 0
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

// Under the table's lock.
// An unset owner never matches, and a set one resolves only to a live entity, so null finds nothing.
CollisionObject* FindLocked(ObjectTable& table, const WorldEntity* owner) {
    for (CollisionObject& object : table.objects)
        if (object.owner.IsSet() && object.owner.Resolve() == owner) return &object;
    return nullptr;
}

}  // namespace

namespace CollisionObjects {

CollisionObject* Create(const WorldEntity* owner) {
    if (owner == nullptr) return nullptr;
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // The whole table is searched before a slot is taken, since a free slot may lie ahead of the
    // owner's own and taking it would give the owner two objects.
    if (CollisionObject* found = FindLocked(table, owner)) return found;
    for (CollisionObject& object : table.objects) {
        if (object.owner.IsSet() && object.owner.IsLive()) continue;
        // A slot left by a gone owner is still counted, so only one that was never set, or was
        // cleared, raises the count.
        if (!object.owner.IsSet()) table.live.fetch_add(1, std::memory_order_relaxed);
        // Back to defaults first, so the former owner's groups, filter and footprint do not pass
        // to the new one.
        object = CollisionObject{};
        object.owner = EntityHandle::FromEntity(owner);
        return &object;
    }
    return nullptr;
}

CollisionObject* CreateFor(const WorldEntity* owner, uint64_t id, std::source_location loc) {
    CollisionObject* object = Create(owner);
    if (object == nullptr) return nullptr;
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // An owner that already had an object keeps it, with the id and line of the latest maker.
    object->ownerId = id;
    object->madeAtLine = loc.line();
    return object;
}

CollisionObject* Find(const WorldEntity* owner) {
    ObjectTable& table = Table();
    // The count only rules out an empty table; at any other value the search under the lock
    // decides.
    if (table.live.load(std::memory_order_relaxed) == 0) return nullptr;
    const std::lock_guard hold(table.mutex);
    return FindLocked(table, owner);
}

void Destroy(const WorldEntity* owner) {
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr) return;
    *object = CollisionObject{};
    table.live.fetch_sub(1, std::memory_order_relaxed);
}

void Reset() {
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    for (CollisionObject& object : table.objects) object = CollisionObject{};
    table.live.store(0, std::memory_order_relaxed);
}

// The copy is taken whole under the lock, so the group, stamp and filter in it belong together. On
// false, out is left untouched.
bool Read(const WorldEntity* owner, CollisionObject* out) {
    ObjectTable& table = Table();
    if (table.live.load(std::memory_order_relaxed) == 0) return false;
    const std::lock_guard hold(table.mutex);
    const CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr) return false;
    *out = *object;
    return true;
}

void SetOverrideGroup(const WorldEntity* owner, uint16_t group, GameTime until) {
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr) return;
    // The group and its stamp change under one lock, so a Read never pairs a new group with an old
    // stamp.
    object->overrideGroup = group;
    object->overrideStamp = until;
}

bool RegisterProbeFilter(const WorldEntity* owner, ProbeHitFilter filter, void* record, uint8_t value) {
    ObjectTable& table = Table();
    if (table.live.load(std::memory_order_relaxed) == 0) return false;
    const std::lock_guard hold(table.mutex);
    CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr) return false;
    object->filter = filter;
    object->filterRecord = record;
    object->filterValue = value;
    return true;
}

void ReleaseProbeFilter(const WorldEntity* owner, const void* record) {
    ObjectTable& table = Table();
    const std::lock_guard hold(table.mutex);
    CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr || object->filterRecord != record) return;
    object->filter = nullptr;
    object->filterRecord = nullptr;
    object->filterValue = 0;
}

bool SetFootprint(const WorldEntity* owner, const Vec4 corners[4]) {
    ObjectTable& table = Table();
    if (table.live.load(std::memory_order_relaxed) == 0) return false;
    const std::lock_guard hold(table.mutex);
    CollisionObject* object = FindLocked(table, owner);
    if (object == nullptr) return false;
    for (int32_t i = 0; i < 4; ++i) object->footprint[i] = corners[i];
    // Rises on every call, even when the corners are the same as before.
    ++object->footprintUpdates;
    return true;
}

}  // namespace CollisionObjects

uint16_t GetTimedValue16(const CollisionObject* object) {
    // The stamp itself is included: with a stamp of 500, a clock at 500 still gives the override
    // and 501 does not. Nothing clears the override afterwards; it simply stops being chosen.
    if (NowOf(object->owner.Resolve()) <= object->overrideStamp) return object->overrideGroup;
    // The flag is tested as a bit, so flags of 0x21 also give group 0.
    return (object->flags & CollisionObject::kNoDefaultGroup) != 0 ? 0 : object->defaultGroup;
}

WorldEntity* GetCollisionOwner(const WorldEntity* entity) {
    return entity != nullptr ? const_cast<WorldEntity*>(entity)->GetRootEntity() : nullptr;
}
