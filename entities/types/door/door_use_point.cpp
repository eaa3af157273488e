#include "entities/types/door/door_use_point.h"

#include <cmath>

#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/app_state_base.h"
#include "engine/platform/session_kind.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_state.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_settings.h"

namespace {

const Vec4 kUseOffset{0.6f, 0.0f, 0.5f, 0.0f};
const Vec4 kRaisedHandle{0.0f, 0.15f, 0.0f, 0.0f};
const Vec4 kNormalAxis{1.0f, 0.0f, 0.0f, 0.0f};

bool StateValueSet() {
    auto* app = dynamic_cast<AppStateBase*>(GetAppInterface());
    return app != nullptr && app->GetGlobalStateByte() != 0;
}

// The handle bone's transform, when the door's skeleton has the bone.
bool HandleBone(const SwingDoorEntity* door, Transform* out) {
    const PoseComponent* pose = Entity::GetPoseComponent(door);
    if (pose == nullptr || pose->skeleton == nullptr) return false;
    const int32_t bone = Skeleton::FindBone(pose->skeleton, SwingDoorEntity::kHandleBone);
    return bone >= 0 && Skeleton::GetBoneTransform(pose->skeleton, bone, out);
}

Vec4 OffsetUsePosition(const SwingDoorEntity* door) {
    return door->transform.position + Transform::Rotate(&door->transform, kUseOffset);
}

// How far the point lies from the door's plane through the centre of its bounds.
float DistanceFromPlane(const SwingDoorEntity* door, const Vec4& point) {
    return std::fabs(
        Dot3(Transform::Rotate(&door->transform, kNormalAxis), point - door->GetBoundingCentre()));
}

}  // namespace

SwingDoorEntity* DoorUsePoint::Door() const {
    return SwingDoorEntity::Cast(owner.ResolveAndTouch());
}

int32_t DoorUsePoint::CanUseNow(WorldEntity* user) {
    SwingDoorEntity* door = Door();
    if (door == nullptr) return -1;
    if (GetDoorSettings().alternativeMode != 0 && !(std::fabs(door->angle) <= kSmallAngle)) return -1;
    if (door->Vetoes(user) && (door->IsTwoWay() || Session::GetKind() > 2)) return 0;
    if (const SecondaryActor* actor = SecondaryActor::Cast(user)) {
        if (!SecondaryActor::AcceptsDoor(actor, door) &&
            DistanceFromPlane(door, user->transform.position) > kPlaneReach)
            return -1;
        if (SecondaryActor::IsTraversalBusy(actor)) return -1;
    }
    const bool crossingAllows = door->pathCrossing == 0 || door->secondCrossing != 0;
    return !door->UserTest() && door->countdown == 0 && crossingAllows ? 1 : -1;
}

void DoorUsePoint::Begin(WorldEntity* user, uint64_t a) {
    if (SwingDoorEntity* door = Door()) door->HandleUse(user, user);
    UsePoint::Begin(user, a);
}

bool DoorUsePoint::CanUse(WorldEntity* user, uint64_t a, uint64_t b) {
    SwingDoorEntity* door = Door();
    const SecondaryActor* actor = SecondaryActor::Cast(user);
    if (door == nullptr || door->enabled == 0 || actor == nullptr) return UsePoint::CanUse(user, a, b);
    const bool tagged = HasTag(user, kDoorUserTag) || HasTag(user, kSecondDoorUserTag) ||
                        (HasTag(user, kStateDoorUserTag) && StateValueSet());
    return tagged && SecondaryActor::TestDoor(actor, door);
}

void DoorUsePoint::Evaluate(UseEvaluation* out, WorldEntity* user, uint64_t a) {
    UsePoint::Evaluate(out, user, a);
    const SwingDoorEntity* door = Door();
    out->code = door != nullptr && door->Vetoes(user) ? 0 : 2;
}

Transform* DoorUsePoint::GetUseTransform(Transform* out, WorldEntity* user) {
    const SwingDoorEntity* door = Door();
    if (door == nullptr) return UsePoint::GetUseTransform(out, user);
    *out = door->transform;
    out->position = OffsetUsePosition(door);
    Transform bone;
    if (!HandleBone(door, &bone)) return out;
    if (!door->Vetoes(user) && door->UsesRaisedHandle(true)) bone.position = bone.position + kRaisedHandle;
    Transform identity;
    Transform::Multiply(out, &bone, &identity);
    return out;
}

Vec4* DoorUsePoint::GetUsePosition(Vec4* out, const Vec4& fallback) {
    const SwingDoorEntity* door = Door();
    if (door == nullptr) {
        *out = fallback;
        return out;
    }
    Transform bone;
    *out = HandleBone(door, &bone) ? bone.position : OffsetUsePosition(door);
    return out;
}

Transform* DoorUsePoint::GetUsePose(Transform* out, uint64_t a, uint64_t b) {
    SwingDoorEntity* door = Door();
    if (door == nullptr) return UsePoint::GetUsePose(out, a, b);
    const uint64_t pair[2] = {b, a};
    return door->GetUsePose(out, pair);
}
