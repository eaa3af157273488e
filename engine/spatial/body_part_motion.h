#pragma once

// The simulated side of body parts: their state bits, the joints between them, the record of
// an entity's main body, the damage record's mode and limits, and the rigid transform that
// carries one pose onto another. BodyPart's motion calls (engine/world/world.h) read and
// write the part's body.

#include <cstdint>

#include "engine/spatial/part_ref.h"
#include "engine/world/transform.h"

struct BodyPart;
struct BodyPartList;
class WorldEntity;

// Bits of a part's state flags (PhysicsBody::partState).
constexpr uint32_t kPartMotionMask = 0x7;
constexpr uint32_t kPartKinematic = 4;  // the motion value of a part moved by its owner
constexpr uint32_t kPartActiveBit = 0x10000;
constexpr uint32_t kPartFollowBitA = 0x40000;
constexpr uint32_t kPartFollowBitB = 0x80000;
constexpr uint32_t kPartReleasedBit = 0x4000000;
// Bits of a part's kind flags (PhysicsBody::partKind).
constexpr uint32_t kPartKindCounted = 0x80000;
constexpr uint32_t kPartKindExcluded = 0x100000;

// The joint index that means "no other body".
constexpr uint32_t kNoJointBody = 0xffffff;

struct HingeConstraint {
    Vec4 pivots[2];
    float limit = 0.0f;
    uint8_t valid = 1;
    uint32_t pivotSets = 0;

    static void SetPivot(HingeConstraint* constraint, const Vec4& pivot, int32_t index);
};

// A joint of a part list: the index of its first body, that of its other body
// (kNoJointBody for none) and its constraint.
struct HingeJoint {
    uint32_t first;
    uint32_t second;
    HingeConstraint* constraint;
};

// The entity's main body: the part the rest of it hangs from.
struct MainBodyRecord {
    // Bit of flags: the body belongs to an entity whose type is flagged.
    static constexpr uint8_t kTypeFlagged = 0x10;
    PartRef part;
    uint8_t flags = 0;
};

namespace Entity {
// The main body record of the entity's part list, or null.
MainBodyRecord* GetMainBody(const WorldEntity* entity);
}  // namespace Entity

namespace DamageRecord {
void SetMode(BodyPart* part, int32_t mode);
// Limit `index` (0 to 2) of the part's body; nothing for a part without a body.
void SetLimit(BodyPart* part, int32_t index, float value);
}  // namespace DamageRecord

// The part the joint list names as a joint's first body with a valid constraint, or null.
HingeJoint* FindJointOf(const BodyPartList* list, int32_t partIndex);
bool IsKinematic(const BodyPart* part);

// The inverse of a rigid transform.
Transform InverseTransform(const Transform& transform);
// The rigid transform that takes `from` onto `to` (to composed with the inverse of from).
Transform TransformBetween(const Transform& from, const Transform& to);
// The transform applied to a pose: t composed with pose.
Transform ApplyTransform(const Transform& t, const Transform& pose);
