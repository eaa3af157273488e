/*
 * Holds what the engine knows about entities by address (target, view flag, use notices) and about
 * engine objects by id, together with a count of uses per object id. One mutex guards all these
 * tables and the id counter, so calls from different threads are serialised. Make files an object,
 * the lookups and searches then find it, and Forget takes it out. The update scope depth stands
 * apart: it is per thread and needs no lock.
 */
#include "engine/world/entity_targets.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "engine/core/assert.h"

namespace {

// The setters create an entry on first use. These defaults equal what the getters answer for a
// missing entry, so setting one field does not change the answers for the others.
struct TargetState {
    EngineObject* target = nullptr;
    bool inView = false;
    int32_t useEndNotices = 0;
};

// Not recursive: a function that holds it must not call another one here that locks it.
std::mutex stateMutex;
std::unordered_map<const WorldEntity*, TargetState> states;
// The pointers are not owned. QueryNear and FindOwnedBy read through them, so an object has to be
// forgotten before it is destroyed.
std::unordered_map<uint32_t, EngineObject*> objects;
std::unordered_map<uint32_t, int32_t> usedObjects;
uint32_t nextObjectId = 1;
thread_local int32_t scopeDepth = 0;

}  // namespace

float EngineObject::DistanceTo(const EngineObject* object, const Vec4& query, int32_t /*zero*/) {
    const float dx = object->position.x - query.x;
    const float dy = object->position.y - query.y;
    const float dz = object->position.z - query.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

uint64_t ObjectConfiguration::Get(const ObjectConfiguration* configuration, uint64_t key, uint64_t fallback) {
    if (configuration == nullptr) return fallback;
    // The second bound keeps the reads inside the arrays whatever count says: with a count of 6
    // the loop still stops after index 3. If a key appears twice, the lower index wins.
    for (int32_t i = 0; i < configuration->count && i < kCapacity; ++i)
        if (configuration->keys[i] == key) return configuration->values[i];
    return fallback;
}

namespace UsedObjects {

void Note(uint32_t objectId) {
    const std::lock_guard hold(stateMutex);
    ++usedObjects[objectId];
}

int32_t TimesUsed(uint32_t objectId) {
    const std::lock_guard hold(stateMutex);
    const auto found = usedObjects.find(objectId);
    return found == usedObjects.end() ? 0 : found->second;
}

void Reset() {
    const std::lock_guard hold(stateMutex);
    usedObjects.clear();
}

}  // namespace UsedObjects

namespace ObjectId {

uint32_t Make(EngineObject* object) {
    const std::lock_guard hold(stateMutex);
    // Zero marks an unregistered object; one that already has an id keeps it and is simply filed
    // again.
    if (object->id == 0) {
        // The no-object id is never handed out.
        if (nextObjectId == kNone) nextObjectId = 1;
        // After 4294967294 is handed out the counter equals kNone, so the next new object gets 1,
        // which steps over 0 as well.
        object->id = nextObjectId++;
    }
    objects[object->id] = object;
    return object->id;
}

EngineObject* Resolve(uint32_t id) {
    const std::lock_guard hold(stateMutex);
    const auto found = objects.find(id);
    return found == objects.end() ? nullptr : found->second;
}

bool IsLive(const EngineObject* object) {
    if (object == nullptr) return false;
    const std::lock_guard hold(stateMutex);
    // Scans by address instead of looking up object->id, because reading the id would dereference
    // a pointer that may be dangling. The cost grows with the number of registered objects.
    for (const auto& [id, registered] : objects)
        if (registered == object) return true;
    return false;
}

int32_t QueryNear(const Vec4& centre, float radius, EngineObject** out, int32_t capacity) {
    const std::lock_guard hold(stateMutex);
    int32_t count = 0;
    for (const auto& [id, object] : objects) {
        // Tested before the write, so a capacity of zero or less stores nothing.
        if (count >= capacity) break;
        if (EngineObject::DistanceTo(object, centre, 0) <= radius) out[count++] = object;
    }
    return count;
}

EngineObject* FindOwnedBy(const EntityHandle& owner) {
    const std::lock_guard hold(stateMutex);
    // Equal handles are not enough: a part whose owner has gone would still equal a stale handle
    // to that owner, and the live check rejects it.
    for (const auto& [id, object] : objects)
        if (object->parent == nullptr && object->owner == owner && owner.IsLive()) return object;
    return nullptr;
}

void Forget(EngineObject* object) {
    const std::lock_guard hold(stateMutex);
    objects.erase(object->id);
    // Makes IsValid fail and lets a later Make give a new id. Forgetting an unregistered object
    // erases nothing, since no object is filed under 0.
    object->id = 0;
}

void Reset() {
    const std::lock_guard hold(stateMutex);
    // Objects keep the ids they carry, so Make files them under the same numbers again; the
    // counter runs on and does not restart among those numbers.
    objects.clear();
}

}  // namespace ObjectId

namespace Entity {

EngineObject* GetTargetObject(const WorldEntity* entity) {
    const std::lock_guard hold(stateMutex);
    const auto found = states.find(entity);
    return found == states.end() ? nullptr : found->second.target;
}

void SetTargetObject(const WorldEntity* entity, EngineObject* object) {
    const std::lock_guard hold(stateMutex);
    states[entity].target = object;
}

bool IsInView(const WorldEntity* entity) {
    const std::lock_guard hold(stateMutex);
    const auto found = states.find(entity);
    return found != states.end() && found->second.inView;
}

void SetInView(const WorldEntity* entity, bool inView) {
    const std::lock_guard hold(stateMutex);
    states[entity].inView = inView;
}

void NotifyUseEnded(const WorldEntity* entity) {
    const std::lock_guard hold(stateMutex);
    ++states[entity].useEndNotices;
}

int32_t UseEndNotices(const WorldEntity* entity) {
    const std::lock_guard hold(stateMutex);
    const auto found = states.find(entity);
    return found == states.end() ? 0 : found->second.useEndNotices;
}

void ForgetTargets(const WorldEntity* entity) {
    const std::lock_guard hold(stateMutex);
    // Entries are keyed by address, so one left behind would be inherited by a later entity
    // allocated at the same place.
    states.erase(entity);
}

}  // namespace Entity

namespace EntityUpdateScope {

void Begin(WorldEntity* /*entity*/, std::source_location /*loc*/) {
    ++scopeDepth;
}

void End(WorldEntity* /*entity*/, std::source_location loc) {
    // Checked before the decrement, and reported at the location of the End call, not at this
    // line.
    if (scopeDepth <= 0) AssertFail("scopeDepth > 0", "entity update scope ended without a begin", loc);
    --scopeDepth;
}

int32_t Depth() {
    return scopeDepth;
}

}  // namespace EntityUpdateScope
