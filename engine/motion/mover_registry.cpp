/*
 * Keeps movers packed at the front of a fixed array, in the order they were added, under one
 * mutex. Add, Remove and Reset raise the version, so a walker can compare it with the version of
 * its snapshot to learn whether the list has changed since. Snapshot hands out small copies to be
 * resolved later without the lock, while Gather resolves entities and works out their paths with
 * the lock held.
 */
#include "engine/motion/mover_registry.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    MoverEntry entries[MoverRegistry::kCapacity];
    int32_t count = 0;
    uint64_t version = 0;
};

Registry& State() {
    static Registry registry;
    return registry;
}

// Call with the lock held. Both slot and id must agree, so an entry that shares only the slot is
// not taken for this entity.
int32_t IndexOf(const Registry& r, const WorldEntity* entity) {
    for (int32_t i = 0; i < r.count; ++i)
        if (r.entries[i].slot == entity->handleSlot && r.entries[i].entityId == entity->id) return i;
    return -1;
}

}  // namespace

namespace MoverRegistry {

bool Add(const WorldEntity* entity, uint8_t flags) {
    if (entity == nullptr) return false;
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    int32_t index = IndexOf(r, entity);
    if (index < 0) {
        // Tested only for an entity not yet filed, so changing the flags of one already there
        // works even when the registry is full.
        if (r.count >= kCapacity) return false;
        index = r.count++;
    }
    MoverEntry& entry = r.entries[index];
    // Filing an entity again also drops its recorded motion, so SetMotion has to follow Add, not
    // precede it.
    entry = MoverEntry{};
    entry.flags = flags;
    entry.entityId = entity->id;
    entry.slot = entity->handleSlot;
    ++r.version;
    return true;
}

void Remove(const WorldEntity* entity) {
    if (entity == nullptr) return;
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    const int32_t index = IndexOf(r, entity);
    if (index < 0) return;
    // Closes the gap by shifting, which keeps the order: removing B from A, B, C, D leaves A, C,
    // D, where moving the last entry into the gap would give A, D, C.
    for (int32_t i = index + 1; i < r.count; ++i) r.entries[i - 1] = r.entries[i];
    --r.count;
    ++r.version;
}

int32_t Snapshot(MoverView* views, int32_t capacity, uint64_t* version) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Read under the same lock as the copy, so the two belong together. It is written even when
    // the capacity cuts the copy short.
    if (version != nullptr) *version = r.version;
    const int32_t n = r.count < capacity ? r.count : capacity;
    for (int32_t i = 0; i < n; ++i) views[i] = {r.entries[i].flags, r.entries[i].entityId, r.entries[i].slot};
    return n;
}

void SetMotion(const WorldEntity* entity, const Vec4& motion) {
    if (entity == nullptr) return;
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    const int32_t index = IndexOf(r, entity);
    // The version stays as it is, because a snapshot's views carry no motion and so do not go
    // stale.
    if (index >= 0) r.entries[index].motion = motion;
}

int32_t Gather(MoverPath* out, int32_t capacity, uint32_t /*flags*/) {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    int32_t n = 0;
    for (int32_t i = 0; i < r.count && n < capacity; ++i) {
        const MoverEntry& entry = r.entries[i];
        // Flags of 0x01 pass; 0x03 is excluded, 0x09 has a capsule and 0x00 is not active.
        if ((entry.flags & MoverEntry::kActive) == 0 ||
            (entry.flags & (MoverEntry::kExcluded | MoverEntry::kCapsule)) != 0)
            continue;
        // An entry can outlive its entity until Remove is called, so the handle is resolved afresh
        // and a dead one takes no place in the output.
        const WorldEntity* entity = EntityHandle{entry.slot, entry.entityId}.Resolve();
        if (entity == nullptr) continue;
        const Vec4 at = entity->transform.position;
        // With a look-ahead of one second, a mover at x 5 with motion 2 along x is predicted at x
        // 7.
        out[n++] = MoverPath{at, at + entry.motion * kGatherLookAhead};
    }
    return n;
}

int32_t Count() {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.count;
}

uint64_t Version() {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.version;
}

void Reset() {
    Registry& r = State();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.count = 0;
    // The version goes on rising instead of starting over, so a snapshot from before the reset
    // cannot match it.
    ++r.version;
}

}  // namespace MoverRegistry
