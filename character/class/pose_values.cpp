#include "character/class/pose_values.h"

#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

namespace {

PoseRecord* PoseOf(const WorldEntity* entity) {
    return AnimationComponent::GetPoseRecord(Entity::GetAnimationComponent(entity), 0);
}

}  // namespace

bool GetEntityPoseScalar(const WorldEntity* entity, float* out) {
    const PoseRecord* pose = PoseOf(entity);
    if (pose == nullptr) return false;
    *out = pose->scalar;
    return true;
}

PoseRecord* SetEntityPoseScalar(const WorldEntity* entity, float value) {
    PoseRecord* pose = PoseOf(entity);
    if (pose != nullptr) pose->scalar = value;
    return pose;
}

PoseRecord* SetEntityPoseScalarOne(const WorldEntity* entity) {
    return SetEntityPoseScalar(entity, 1.0f);
}

void SetEntityPoseTriple(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c) {
    PoseRecord* pose = PoseOf(entity);
    if (pose == nullptr) return;
    pose->values[0] = a;
    pose->values[1] = b;
    pose->values[2] = c;
}
