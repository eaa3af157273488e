/*
 * Reads and writes the motion of body parts and composes rigid transforms. A part's linear
 * velocity and pose are stored in the part itself, while angular velocity, target pose, limits and
 * state bits are in its PhysicsBody, which may be absent. Setters then do nothing, and getters
 * fall back to zero, false or the part's own pose. Nothing here takes a lock.
 */
#include "engine/spatial/body_part_motion.h"

#include "engine/spatial/physics_body.h"
#include "engine/world/world.h"

namespace {

// Equals the inverse only for a quaternion of unit length, which InverseTransform relies on.
Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

// The order matters: the product a b turns by b first and then by a.
Quat Multiply(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

// Accepts a null part, unlike the other BodyPart calls here, which read the part straight away.
void BodyPart::GetMotion(const BodyPart* part, Vec4* linear, Vec4* angular) {
    const bool simulated = part != nullptr && part->physics != nullptr;
    *linear = simulated ? part->velocity : Vec4{};
    *angular = simulated ? part->physics->angularVelocity : Vec4{};
}

// Points into the part, so it shows later changes and is valid only as long as the part is.
const Transform* BodyPart::GetPose(const BodyPart* part) {
    return &part->transform;
}

void BodyPart::GetTargetPose(const BodyPart* part, Transform* out) {
    *out = part->physics != nullptr ? part->physics->targetPose : part->transform;
}

void BodyPart::SetTargetPose(BodyPart* part, const Transform& pose) {
    if (part->physics != nullptr) part->physics->targetPose = pose;
}

void BodyPart::SetVelocities(BodyPart* part, const Vec4& linear, const Vec4& angular) {
    // Without a body even the linear velocity is left alone, although it is stored in the part.
    if (part->physics == nullptr) return;
    part->velocity = linear;
    part->physics->angularVelocity = angular;
}

// A unit mass: the impulse is the change of velocity, and the body keeps what it was given.
void BodyPart::AddImpulseAt(BodyPart* part, const Vec4& point, const Vec4& impulse, int32_t /*zero*/) {
    PhysicsBody* body = part->physics;
    if (body == nullptr) return;
    part->velocity = part->velocity + impulse;
    body->impulseSum = body->impulseSum + impulse;
    body->lastImpulsePoint = point;
    ++body->impulseCount;
}

bool BodyPart::IsSimulated(const BodyPart* part) {
    return part->physics != nullptr && part->physics->simulated != 0;
}

bool BodyPart::CheckMotion(const BodyPart* part) {
    return part->physics != nullptr && part->physics->moving != 0;
}

void BodyPartList::ResetPart(BodyPartList* list, int32_t index) {
    if (list == nullptr || index < 0 || index >= list->count) return;
    BodyPart* part = &list->parts[index];
    if (part->physics == nullptr) return;
    part->velocity = Vec4{};
    part->physics->angularVelocity = Vec4{};
    // With the target on the current pose, no earlier target is left for the body to be moved
    // towards.
    part->physics->targetPose = part->transform;
    ++part->physics->resetCount;
}

void HingeConstraint::SetPivot(HingeConstraint* constraint, const Vec4& pivot, int32_t index) {
    if (index < 0 || index > 1) return;
    constraint->pivots[index] = pivot;
    ++constraint->pivotSets;
}

MainBodyRecord* Entity::GetMainBody(const WorldEntity* entity) {
    return entity != nullptr && entity->physicsParts != nullptr ? entity->physicsParts->mainBody : nullptr;
}

void DamageRecord::SetMode(BodyPart* part, int32_t mode) {
    if (part->physics != nullptr) part->physics->damageMode = mode;
}

void DamageRecord::SetLimit(BodyPart* part, int32_t index, float value) {
    if (part->physics == nullptr || index < 0 || index > 2) return;
    part->physics->limits[index] = value;
}

HingeJoint* FindJointOf(const BodyPartList* list, int32_t partIndex) {
    // A negative index is refused before the cast below, which would turn -1 into 0xffffffff.
    if (list == nullptr || partIndex < 0) return nullptr;
    for (int32_t i = 0; i < list->jointCount; ++i) {
        HingeJoint* joint = &list->joints[i];
        if (joint->first == static_cast<uint32_t>(partIndex) && joint->constraint != nullptr &&
            joint->constraint->valid != 0)
            return joint;
    }
    return nullptr;
}

// Compares the whole three-bit motion value, not one bit: a state of 0x10004 masks to 4 and is
// kinematic, while 5 also has that bit set but is not.
bool IsKinematic(const BodyPart* part) {
    return part->physics != nullptr && (part->physics->partState & kPartMotionMask) == kPartKinematic;
}

Transform InverseTransform(const Transform& transform) {
    Transform out;
    out.rotation = Conjugate(transform.rotation);
    // Undoing x -> R x + p gives x -> R' x - R' p, R' being the inverse rotation, so the position
    // must be turned back as well as negated. Without rotation, (3, 0, 0) becomes (-3, 0, 0).
    out.position = Transform::InverseRotate(&transform, transform.position) * -1.0f;
    out.position.w = 1.0f;
    return out;
}

Transform ApplyTransform(const Transform& t, const Transform& pose) {
    Transform out;
    out.rotation = Multiply(t.rotation, pose.rotation);
    out.position = Transform::TransformPoint(&t, pose.position);
    out.position.w = 1.0f;
    return out;
}

// With no rotation, from (1, 0, 0) to (4, 0, 0) gives a shift of (3, 0, 0). With rotation the
// result turns about the origin, so its position is not simply the difference of the two.
Transform TransformBetween(const Transform& from, const Transform& to) {
    return ApplyTransform(to, InverseTransform(from));
}
