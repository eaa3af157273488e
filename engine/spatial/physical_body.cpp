/*
 * Finds an entity's articulated body through one shared table and records on it what reactions,
 * impulses and blends ask for. The mutex guards the table, not the fields of the bodies it points
 * to. The table holds bare pointers and frees none, so an entry has to be cleared with null before
 * its body goes away.
 */
#include "engine/spatial/physical_body.h"

#include <mutex>
#include <unordered_map>

namespace {

struct BodyTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, PhysicalBody*> bodies;
};

BodyTable& Table() {
    static BodyTable table;
    return table;
}

}  // namespace

void Ragdoll::SetBlend(Ragdoll* ragdoll, bool on, float blendTime) {
    // Has to run before `on` is overwritten, since only a change of state starts a blend. From on
    // = 1, a call with false sets blending to 1; a second false finds no change and leaves it at
    // 1.
    ragdoll->blending = ragdoll->on != (on ? 1 : 0) ? 1 : ragdoll->blending;
    ragdoll->on = on ? 1 : 0;
    ragdoll->blendTime = blendTime;
    ++ragdoll->blendSets;
}

void Ragdoll::SetProfile(Ragdoll* ragdoll, uint64_t profile, float time, int32_t /*one*/) {
    ragdoll->profile = profile;
    ragdoll->profileTime = time;
}

void Ragdoll::SetPoseTarget(Ragdoll* ragdoll, uint64_t target, float blend) {
    ragdoll->poseTarget = target;
    ragdoll->poseBlend = blend;
    ++ragdoll->targetSets;
}

void PhysicalPart::ApplyImpulse(PhysicalPart* part, const Vec4& point, const Vec4& impulse, float factor) {
    // Impulses add up, but the point and factor are the last call's: x 2 and then x 3 leave x 5
    // with the second point.
    part->impulse = part->impulse + impulse;
    part->impulsePoint = point;
    part->impulseFactor = factor;
    ++part->impulses;
}

PhysicalPart* PhysicalBody::FindPartForBone(PhysicalBody* body, int32_t bone) {
    // The second bound keeps the index inside the array whatever partCount says. If two parts
    // share a bone, the first one is returned.
    for (int32_t i = 0; i < body->partCount && i < kMaxParts; ++i)
        if (body->parts[i].bone == bone) return &body->parts[i];
    return nullptr;
}

bool PhysicalBody::AllPartsResting(const PhysicalBody* body) {
    for (int32_t i = 0; i < body->partCount && i < kMaxParts; ++i)
        if (body->parts[i].state != PhysicalPart::kRestingState) return false;
    // A body without parts gets here too and counts as resting.
    return true;
}

void PhysicalBody::Reset(PhysicalBody* body, int32_t /*zero*/, int32_t /*minusOne*/) {
    ++body->resets;
}

namespace Entity {

PhysicalBody* GetPhysicalBody(const WorldEntity* entity) {
    BodyTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.bodies.find(entity);
    return found != table.bodies.end() ? found->second : nullptr;
}

void SetPhysicalBody(const WorldEntity* entity, PhysicalBody* body) {
    BodyTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (body == nullptr) {
        table.bodies.erase(entity);
    } else {
        table.bodies[entity] = body;
    }
}

bool BeginPhysicalReaction(const WorldEntity* entity, float time, uint64_t profile, int32_t /*zero*/) {
    // The lookup takes and releases the table's lock itself; the mutex is not recursive, so this
    // must not be called with it held.
    PhysicalBody* body = GetPhysicalBody(entity);
    // A refusal leaves the count, profile and time of the last reaction as they were.
    if (body == nullptr || body->refusesReactions != 0) return false;
    ++body->reactions;
    body->reactionProfile = profile;
    body->reactionTime = time;
    return true;
}

void ActivatePhysicsProfile(const WorldEntity* entity, uint64_t profile, int32_t /*zero*/) {
    if (PhysicalBody* body = GetPhysicalBody(entity)) body->activeProfile = profile;
}

}  // namespace Entity
