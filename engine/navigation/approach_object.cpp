/*
 * Builds approach objects on top of ObjectFollowTarget, finds the nearest entry of a record, and
 * keeps the per-entity approach hints. An object is created, configured with a record entry that
 * sets and binds its target, then let go by Release and freed by Destroy. The hints are separate
 * from the objects: a global set of entity ids under its own mutex.
 */
#include "engine/navigation/approach_object.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "engine/memory/memory.h"
#include "engine/world/location_ref.h"

namespace {

// An id in the set means the hint is on; absence means off, so unknown entities read as off.
struct Hints {
    std::mutex lock;
    std::unordered_set<int64_t> on;
};

Hints& AllHints() {
    static Hints* const hints = new Hints;
    return *hints;
}

}  // namespace

ApproachObject* ApproachObject::Create() {
    void* block = MemAllocAligned(sizeof(ApproachObject), alignof(ApproachObject));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ApproachObject));
    // Construction applies the defaults that are not zero, such as entryIndex = -1.
    return new (block) ApproachObject();
}

void ApproachObject::Destroy(ApproachObject* object) {
    if (object == nullptr) return;
    // Stopped while the object is still alive; the block is then freed with the same size and
    // alignment it was allocated with.
    ObjectFollowTarget::Stop(object);
    object->~ApproachObject();
    MemFreeAligned(object, sizeof(ApproachObject), alignof(ApproachObject));
}

// The fields are stored even when the entry is refused. The record is kept by pointer, so it must
// outlive its use here.
void ApproachObject::Configure(ApproachObject* object, const ApproachRecord* record, int32_t entryIndex,
                               const WorldEntity* user, uint64_t animationKey, float animationTime) {
    object->record = record;
    object->entryIndex = entryIndex;
    object->user = EntityHandle::FromEntity(user);
    object->animationKey = animationKey;
    object->animationTime = animationTime;
    // With a count of 3, indexes 0 to 2 pass; anything else stops the target, so an earlier one is
    // not left in force.
    if (record == nullptr || record->entries == nullptr || entryIndex < 0 || entryIndex >= record->count) {
        ObjectFollowTarget::Stop(object);
        return;
    }
    ObjectFollowTarget::SetTarget(object, LocationRef::FromPoint(record->entries[entryIndex].point));
    // It stands at its own target: bound to itself, it is valid while registered.
    ObjectFollowTarget::Bind(object, object);
}

// Counts every call, even when the flag is already set.
void ApproachObject::Near(ApproachObject* object) {
    object->playerNear = 1;
    ++object->nearCalls;
}

void ApproachObject::Far(ApproachObject* object) {
    object->playerNear = 0;
    ++object->farCalls;
}

// Ends the engagement but keeps the memory; Destroy is still needed.
void ApproachObject::Release(ApproachObject* object) {
    ObjectFollowTarget::Stop(object);
    ++object->releases;
}

void ApproachObject::Relocate(ApproachObject* object, ptrdiff_t delta, const void* low, const void* high) {
    ObjectFollowTarget::Relocate(object, delta, low, high);
}

namespace ApproachEntries {

// The radius is inclusive, and a tie keeps the earlier entry. Distances 5, 3, 3 with radius 4 give
// index 1; with radius 2 they give -1.
int32_t FindNearest(const ApproachRecord* record, const Vec4& point, float radius) {
    if (record == nullptr || record->entries == nullptr) return -1;
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < record->count; ++i) {
        const float d = Distance3(record->entries[i].point, point);
        if (radius >= 0.0f && d > radius) continue;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace ApproachEntries

namespace Entity {

bool QueryApproachHint(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    Hints& hints = AllHints();
    const std::lock_guard hold(hints.lock);
    return hints.on.count(entity->id) != 0;
}

// Setting a hint twice or clearing one that is not set changes nothing, as the set holds each id
// once.
void SetApproachHint(const WorldEntity* entity, bool on) {
    if (entity == nullptr) return;
    Hints& hints = AllHints();
    const std::lock_guard hold(hints.lock);
    if (on) {
        hints.on.insert(entity->id);
    } else {
        hints.on.erase(entity->id);
    }
}

void ResetApproachHints() {
    Hints& hints = AllHints();
    const std::lock_guard hold(hints.lock);
    hints.on.clear();
}

}  // namespace Entity
