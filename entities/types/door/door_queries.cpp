/*
 * Answers geometric and state questions about a swing door from its angle, its state flags, its
 * transform and its skeleton. World points are first brought into the door's own frame, where the
 * sector and box tests become plain comparisons, while handle and approach points are built in
 * that frame and turned back into the world. Apart from the call that hands the leaf a speed, the
 * functions only read the door. They take no lock, and the caller must pass a door that is not
 * null.
 */
#include "entities/types/door/door_queries.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/entity_parts.h"
#include "engine/platform/session_kind.h"
#include "engine/world/entity_targets.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_settings.h"

namespace {

const Vec4 kSideAxis{1.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kHandleAxis{0.0f, 1.0f, 0.8f, 0.0f};
const Vec4 kHandleOffset{0.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kPositiveSideAxis{1.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kNegativeSideAxis{-1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kHandleScale = 1.0f;
constexpr float kSideScale = 0.4f;
constexpr float kSectorDepth = -0.2f;
constexpr float kDoorReach = 1.2f;
constexpr float kFrontBoxLower = -0.1f;
constexpr float kFrontBoxExtent = 1.0f;
constexpr float kMinimumLength = 1.0e-4f;
const Vec4 kHingeAxis{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kLeafAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kLeafWidth = 1.0f;
constexpr float kDegreesToRadians = kHalfTurn / 180.0f;

Vec4 LocalOf(const SwingDoorEntity* door, const Vec4& world) {
    // The door's position is subtracted before the inverse rotation; the other order would turn
    // the point about the world's origin instead of the door.
    return Transform::InverseRotate(&door->transform, world - door->transform.position);
}

float HorizontalDistanceSquared(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x;
    const float z = a.z - b.z;
    return x * x + z * z;
}

}  // namespace

namespace DoorQueries {

bool IsOpen(const SwingDoorEntity* door) {
    return (door->stateFlags & kDoorOpen) != 0;
}

bool IsHeld(const SwingDoorEntity* door) {
    return (door->stateFlags & kDoorHold) != 0;
}

bool HasClosedSide(const SwingDoorEntity* door, bool asked) {
    // The session kind hides the closed sides only from callers that did not ask for them
    // explicitly; with asked set, the flags decide in every session.
    if (Session::GetKind() >= 3 && !asked) return false;
    return (door->stateFlags & (kDoorClosedSideA | kDoorClosedSideB)) != 0;
}

bool IsSideClosedFor(const SwingDoorEntity* door, const WorldEntity* entity) {
    if (door->IsAutomatic() || entity == nullptr) return false;
    // The sign of the projection onto the door's rotated x axis picks the side. An entity exactly
    // in the plane gives 0 and is treated as being on side B.
    const float s = Dot3(Transform::Rotate(&door->transform, kSideAxis),
                         entity->transform.position - door->transform.position);
    return (door->stateFlags & (s > 0.0f ? kDoorClosedSideA : kDoorClosedSideB)) != 0;
}

bool IsClosedEnough(const SwingDoorEntity* door) {
    // A swinging door is never closed enough, even while its angle passes through the closed
    // range.
    return door->swinging == 0 && std::fabs(door->angle) <= SwingDoorEntity::kClosedAngle;
}

bool IsOpenEnough(const SwingDoorEntity* door) {
    // Not the opposite of the closed test: a door at rest with its angle strictly between the two
    // limits answers false to both, so neither may be derived from the other.
    return door->swinging != 0 || std::fabs(door->angle) >= SwingDoorEntity::kFullOpenAngle;
}

bool CanPass(const SwingDoorEntity* door, bool userPositive) {
    const float magnitude = std::fabs(door->angle);
    if (magnitude >= SwingDoorEntity::kFullOpenAngle) return false;
    if (magnitude <= SwingDoorEntity::kClosedAngle) return true;
    // Between the two angle limits the allowed sides decide: side A admits a user on the positive
    // side, side B one on the negative side.
    return (door->sideAAllowed != 0 && userPositive) || (door->sideBAllowed != 0 && !userPositive);
}

bool OpensTowardsUser(const SwingDoorEntity* door, bool userPositive) {
    // In alternative mode a door not usable there answers false here and true in the function
    // below, whatever its angle or the user's side. The two early answers have to stay opposite.
    if (GetDoorSettings().alternativeMode != 0 && door->usableInAlternativeMode == 0) return false;
    if (door->IsAnimated() &&
        ((door->sideAAllowed != 0 && !userPositive) || (door->sideBAllowed != 0 && userPositive)))
        return true;
    // The sign convention: beyond the closed angle the leaf opens towards a positive user, below
    // the low-side angle towards a negative one. In between neither line holds, so without the
    // animated case both this function and its counterpart return false.
    return (door->angle < SwingDoorEntity::kLowSideAngle && !userPositive) ||
           (door->angle > SwingDoorEntity::kClosedAngle && userPositive);
}

bool OpensAwayFromUser(const SwingDoorEntity* door, bool userPositive) {
    if (GetDoorSettings().alternativeMode != 0 && door->usableInAlternativeMode == 0) return true;
    if (door->IsAnimated() &&
        ((door->sideAAllowed != 0 && userPositive) || (door->sideBAllowed != 0 && !userPositive)))
        return true;
    return (door->angle < SwingDoorEntity::kLowSideAngle && userPositive) ||
           (door->angle > SwingDoorEntity::kClosedAngle && !userPositive);
}

bool IsPointInSwingSector(const SwingDoorEntity* door, const Vec4& point, float margin) {
    const Vec4 p = LocalOf(door, point);
    // A leaf at full angle shows its side by the sign of the angle; short of that, the side is the
    // one it is allowed to open to.
    const bool positiveSide = std::fabs(door->angle) >= SwingDoorEntity::kFullOpenAngle
                                  ? door->angle > 0.0f
                                  : door->sideAAllowed != 0;
    // The comparisons are strict, so a point exactly in the door plane, with z equal to 0, lies in
    // neither sector.
    if (positiveSide ? !(p.z > 0.0f) : !(p.z < 0.0f)) return false;
    // Height is ignored. With a margin of 0.1 a point must have x above -0.3 and lie less than 1.3
    // from the hinge axis in the horizontal plane.
    return p.x > kSectorDepth - margin && std::sqrt(p.x * p.x + p.z * p.z) < margin + kDoorReach;
}

bool IsPointInFrontBox(const SwingDoorEntity* door, const Vec4& point) {
    const Vec4 p = LocalOf(door, point);
    return kFrontBoxLower < p.x && p.x < kFrontBoxExtent && std::fabs(p.z) < kFrontBoxExtent;
}

Vec4 GetHandlePoint(const SwingDoorEntity* door) {
    return door->transform.position +
           (Transform::Rotate(&door->transform, kHandleAxis) + kHandleOffset) * kHandleScale;
}

Vec4 GetHandleBonePosition(const SwingDoorEntity* door) {
    const PoseComponent* pose = Entity::GetPoseComponent(door);
    Transform bone;
    if (pose != nullptr && pose->skeleton != nullptr &&
        Skeleton::GetBoneTransform(pose->skeleton,
                                   Skeleton::FindBone(pose->skeleton, SwingDoorEntity::kHandleBone), &bone))
        return bone.position;
    return door->transform.position;
}

Transform GetPose(const SwingDoorEntity* door) {
    Transform pose;
    pose.position = door->transform.position;
    pose.rotation = door->restRotation;
    return pose;
}

Vec4 GetApproachPoint(const SwingDoorEntity* door, bool towards, const Vec4& target, const Vec4& direction) {
    const Vec4 o = door->transform.position;
    Vec4 u{target.x - o.x, 0.0f, target.z - o.z, 0.0f};
    const float length = Length3(u);
    // A target almost on top of the door has no usable direction; a zero vector avoids the
    // division and puts the arc point on the door's position.
    u = length < kMinimumLength ? Vec4{} : u * (1.0f / length);
    const Vec4 a = o + u * kDoorReach;
    const Vec4& side = door->angle > 0.0f ? kPositiveSideAxis : kNegativeSideAxis;
    // The alternative to the arc point: the handle point moved 0.4 sideways, to the positive side
    // only for an angle above 0, so an angle of exactly 0 takes the negative side.
    const Vec4 f = o + Transform::Rotate(&door->transform, kHandleAxis) * kHandleScale +
                   Transform::Rotate(&door->transform, side) * kSideScale;
    if (towards) return a;
    // The sign tells whether the mover travels away from the door towards the target or back. With
    // the door at the origin and the target at x = 3, the arc point is x = 1.2; a direction of +x
    // picks it, a direction of -x picks the handle side.
    const float k = Dot3(u, direction);
    if (k < 0.0f) return f;
    if (k > 0.0f) return a;
    // A sideways or zero direction leaves the choice to horizontal distance, since the two points
    // differ in height; a tie goes to the arc point.
    return HorizontalDistanceSquared(a, target) <= HorizontalDistanceSquared(f, target) ? a : f;
}

float ApplySwingSpeed(SwingDoorEntity* door, float a) {
    door->ApplySpeed(a, door->GetSwingSpeed());
    return a;
}

EngineObject* GetNavigationLinkObject(const SwingDoorEntity* door) {
    return ObjectId::Resolve(door->navigationLink);
}

void GetLeafPointsAtAngle(const SwingDoorEntity* door, float degrees, Vec4* hingeSide, Vec4* farEdge) {
    // The remainder keeps its sign and stays within one turn, so a single correction is enough:
    // 270 becomes -90, and -450 becomes first -90 and needs none. Exactly 180 and -180 stay as
    // they are.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < -180.0f)
        wrapped += 360.0f;
    else if (wrapped > 180.0f)
        wrapped -= 360.0f;
    Vec4 leaf;
    // The leaf is turned in the door's own frame; the door's rotation is applied afterwards, so
    // the angle counts from the door's current transform.
    RotateAboutAxis(&leaf, kLeafAxis, kHingeAxis, wrapped * kDegreesToRadians);
    *hingeSide = door->transform.position;
    *farEdge = door->transform.position + Transform::Rotate(&door->transform, leaf) * kLeafWidth;
}

Vec4 GetClosestLeafPoint(const SwingDoorEntity* door, const EntityHandle& user, const Vec4& fallback) {
    const WorldEntity* entity = user.Resolve();
    // Exact comparison suits a marker value that is passed along rather than computed. The fourth
    // component is not compared, and a user that resolves makes the fallback irrelevant.
    if (entity == nullptr && fallback.x == kInvalidPoint.x && fallback.y == kInvalidPoint.y &&
        fallback.z == kInvalidPoint.z)
        return kInvalidPoint;
    const Vec4 target = entity != nullptr ? entity->transform.position : fallback;
    const PoseComponent* pose = Entity::GetPoseComponent(door);
    Transform bone;
    const Vec4 hinge = pose != nullptr && pose->skeleton != nullptr &&
                               Skeleton::GetBoneTransform(pose->skeleton, door->hingeBone, &bone)
                           ? bone.position
                           : door->transform.position;
    const Vec4 end = door->GetContactPoint();
    const Vec4 along = end - hinge;
    const float lengthSquared = Dot3(along, along);
    // Projects the target onto the leaf and clamps to its ends. With the hinge at the origin, the
    // end at x = 2 and the target at (1, 0, 5), t is 2 / 4 = 0.5 and the result is x = 1. A leaf
    // of no length gives t = 0, the hinge, instead of dividing by zero.
    const float t =
        lengthSquared > 0.0f ? std::clamp(Dot3(target - hinge, along) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return hinge + along * t;
}

}  // namespace DoorQueries
