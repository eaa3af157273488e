// What a swing door senses of the traffic around it: planned paths that cross its leaf and
// movers in or approaching its swing area; whom it tells to move out of its swing; the stimuli
// it puts near the player; and which side of it a user stands on.

#include <algorithm>
#include <cmath>

#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/navigation/link_object.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/polygon_tests.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/door_settings.h"

namespace {

// In door space x is the normal of the leaf's plane and z runs along its width; the tests below
// rely on both.
const Vec4 kNormalAxis{1.0f, 0.0f, 0.0f, 0.0f};
const Vec4 kReferencePoint{0.0f, 0.0f, 0.5f, 1.0f};
constexpr float kApproachRadius = 3.0f;
constexpr float kApproachBoxDepth = 1.5f;
constexpr float kApproachBoxHalfWidth = 0.8f;
constexpr float kFrontLimit = 0.2f;
constexpr float kNotifyRadius = 2.5f;
constexpr float kReactionTime = 0.5f;
constexpr float kMinimumLocalDepth = -0.5f;
constexpr float kStimulusHalfExtent = 6.0f;
constexpr float kStimulusValue = 1.0f;
constexpr float kLeafScale = 0.5f;
const Vec4 kLeafAxis{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kLeafOffset{0.0f, 1.0f, 0.0f, 0.0f};
const Vec4 kWidthAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kDoorReach = 1.2f;
// Game time carries 32 fractional bits, so 0x12c (300) sits in the whole seconds.
constexpr int64_t kUseWindow = 0x12c00000000;  // 300 s
constexpr int32_t kPathCapacity = 64;
constexpr uint32_t kLeafColour = 0xff0000ff;
constexpr uint32_t kCrossingColour = 0xff00ff00;
constexpr uint32_t kPathColour = 0xff00ffff;
constexpr float kHitMarkerSize = 0.1f;

// The position is subtracted before the rotation is undone, which leaves an offset in the door's
// own axes. w is cleared because the result is an offset, not a point.
Vec4 LocalOf(const WorldEntity* door, const Vec4& world) {
    Vec4 local = Transform::InverseRotate(&door->transform, world - door->transform.position);
    local.w = 0.0f;
    return local;
}

// Holds the world's shared lock for a scope, so an early return releases it too. Either hook may
// be absent, in which case that end does nothing.
struct WorldShared {
    WorldShared() {
        if (const auto lock = GetDoorHooks().lockWorldShared) lock();
    }
    ~WorldShared() {
        if (const auto unlock = GetDoorHooks().unlockWorldShared) unlock();
    }
    // A copy would unlock a second time for a single lock.
    WorldShared(const WorldShared&) = delete;
    WorldShared& operator=(const WorldShared&) = delete;
};

// The comparisons include equality, so boxes that merely touch count as overlapping and go on to
// the exact test.
bool BoxesOverlap(const Vec4& aMin, const Vec4& aMax, const Vec4& bMin, const Vec4& bMax) {
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
           aMax.z >= bMin.z;
}

}  // namespace

// Height is ignored: only depth and width count. The width range runs from -0.8 to 1.8, so a local
// point with x = 1.0 and z = 1.7 is inside, and one with z = 1.8 is not.
bool SwingDoorEntity::IsInApproachZone(const Vec4& point) const {
    const Vec4 local = LocalOf(this, point);
    return std::fabs(local.x) < kApproachBoxDepth && local.z > -kApproachBoxHalfWidth &&
           local.z < 1.0f + kApproachBoxHalfWidth;
}

// Halfway along the quad's diagonal, from corner 0 to corner 2.
Vec4 SwingDoorEntity::GetContactPoint() const {
    return corners[0] + (corners[2] - corners[0]) * 0.5f;
}

// A path whose segment crosses the leaf's quad ends the pass: the crossing is all the door
// needs to know this frame.
void SwingDoorEntity::SensingPass() {
    // The rest of the pass only records findings, so it has to start from the reset state or last
    // frame's result would linger.
    SetSensingBytes(kSensingReset);
    const bool debug = GetDoorSettings().debugDraw != 0;
    DebugDrawStyle style;
    DebugDraw::InitParams(&style);
    if (debug) {
        // Each half of the quad is drawn in both windings, so the leaf shows whichever way its
        // triangles face.
        DebugDraw::DrawTriangle(style, corners[0], corners[1], corners[2], kLeafColour);
        DebugDraw::DrawTriangle(style, corners[0], corners[2], corners[1], kLeafColour);
        DebugDraw::DrawTriangle(style, corners[0], corners[2], corners[3], kLeafColour);
        DebugDraw::DrawTriangle(style, corners[0], corners[3], corners[2], kLeafColour);
    }
    const DoorHooks& hooks = GetDoorHooks();
    const PathCheckList& checks = GetPathCheckList();
    const Vec4 normal = Transform::Rotate(&transform, kNormalAxis);
    // Clamped so that a count above the capacity cannot index past the entries.
    const uint32_t count = std::min(checks.count, PathCheckList::kCapacity);
    for (uint32_t c = 0; c < count && hooks.readPath != nullptr; ++c) {
        const WorldEntity* entity = checks.entries[c].Resolve();
        if (entity == nullptr) continue;
        Vec4 points[kPathCapacity];
        const int32_t n = hooks.readPath(entity, points, kPathCapacity);
        // One point makes no segment, and with none at all points[0] below would hold nothing read
        // from the path.
        if (n < 2) continue;
        Vec4 lo = points[0];
        Vec4 hi = points[0];
        for (int32_t i = 1; i < n; ++i) {
            lo = Vec4{std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z),
                      1.0f};
            hi = Vec4{std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z),
                      1.0f};
        }
        // A cheap rejection: a path whose bounding box misses the door's bounds cannot cross the
        // leaf, so its segments need no plane test.
        if (!BoxesOverlap(lo, hi, boundsMin, boundsMax)) continue;
        for (int32_t i = 1; i < n; ++i) {
            float parameter = 0.0f;
            Vec4 hit;
            // The plane test works on the line through both points, so the parameter has to lie in
            // 0 to 1 for the hit to be on the segment itself; 1.5 would be past its end.
            const bool meets = IntersectSegmentPlane(points[i - 1], points[i], transform.position, normal,
                                                     &parameter, &hit) &&
                               parameter >= 0.0f && parameter <= 1.0f;
            if (!meets) {
                if (debug) DebugDraw::Line(points[i - 1], points[i], kPathColour);
                continue;
            }
            if (debug) {
                DebugDraw::Line(points[i - 1], points[i], kCrossingColour);
                DebugDraw::DrawPointMarker(style, hit, kCrossingColour, kHitMarkerSize, 0);
            }
            // The plane extends beyond the leaf, so a hit counts only inside the quad. The return
            // also skips the search for movers below.
            if (PolygonContains(corners, 4, hit)) {
                SetSensingBytes(kSensingPathCrosses);
                return;
            }
        }
    }
    if (!IsAutomatic()) return;
    // The player is tested by position alone, so it is noticed even when there is no readMover
    // hook.
    if (const WorldEntity* player = GetPlayerCharacter();
        player != nullptr && IsInApproachZone(player->transform.position))
        someoneNear = 1;
    if (hooks.readMover == nullptr) return;
    const WorldShared hold;
    struct Walk {
        SwingDoorEntity* door;
        const DoorHooks* hooks;
    } walk{this, &hooks};
    // The callback captures nothing, so the door and the hooks reach it through the context
    // pointer. Both outlive the walk.
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* w = static_cast<Walk*>(context);
            Transform at;
            Vec4 velocity;
            Vec4 offset;
            if (!w->hooks->readMover(entity, &at, &velocity, &offset)) return true;
            SwingDoorEntity* door = w->door;
            // Set before the radius test, because the approach zone ignores height and the radius
            // does not.
            if (door->IsInApproachZone(at.position)) door->someoneNear = 1;
            const Vec4 local = LocalOf(door, at.position);
            const float g = Distance3(kReferencePoint, local);
            if (g > kApproachRadius) return true;
            // A mover standing right in front, on the positive x side, blocks the approach
            // whatever its velocity, so no prediction is made.
            if (local.x > 0.0f && local.x < kApproachBoxDepth && std::fabs(local.z) < kApproachBoxHalfWidth) {
                door->approachClear = 0;
                return true;
            }
            const float dt = GetFrameDeltaTime();
            // Velocity and offset are in the mover's own axes; the sum is one frame's step, turned
            // into world space.
            const Vec4 step = Transform::Rotate(&at, velocity * dt + offset);
            const Vec4 predicted = LocalOf(door, at.position + step);
            // A change of sign in local z means the step passes the hinge line: z going from 0.1
            // to -0.05 gives a negative product.
            const bool crosses =
                local.x > kFrontLimit && local.x < kNotifyRadius && predicted.z * local.z < 0.0f;
            const float a = Distance3(kReferencePoint, predicted);
            // The gap shrinks by g - a per frame, so dt * a / (g - a) is the time left to reach
            // the reference point. With dt = 0.02, g = 2.0 and a = 1.9 that is 0.38 s, under the
            // 0.5 s limit, so the mover counts as closing. Testing a < g first keeps the divisor
            // above zero.
            const bool closing = a < g && kReactionTime > dt * a / (g - a);
            if (crosses || closing) door->approachClear = 0;
            return true;
        },
        &walk);
}

void SwingDoorEntity::NotifySwingPath() {
    const float speed = GetSwingSpeed();
    // A speed of exactly zero takes the negative direction.
    const float sign = speed > 0.0f ? 1.0f : -1.0f;
    const Vec4 direction = Transform::Rotate(&transform, kNormalAxis) * sign;
    const auto notify = [&](WorldEntity* entity) {
        if (entity == nullptr || entity == boundUser.Resolve() || entity == this) return;
        const Vec4 d = LocalOf(this, entity->transform.position);
        // Distance is measured in the door's ground plane, without height. The last test drops
        // those on the side the leaf moves away from: at positive speed an entity with z = -0.4 is
        // skipped, while z = 0 passes for either direction.
        if (std::sqrt(d.x * d.x + d.z * d.z) > kNotifyRadius || d.x < kMinimumLocalDepth || d.z * sign < 0.0f)
            return;
        const GameTime now = NowOf(entity);
        // Entities are told only within the window after the last use, measured on the receiver's
        // clock.
        if (now - lastUseTime >= kUseWindow) return;
        if (!TeamRelations::Test(entity->team, team)) return;
        // The record is built in place in a stack block, so it needs the explicit Destroy after
        // sending; nothing frees it otherwise.
        alignas(EventMessage) unsigned char block[sizeof(EventMessage)];
        EventMessage* record = EventMessage::ConstructKind11(block);
        record->hit.amount = 0.0f;
        record->hit.pointCount = 1;
        record->hit.points[0].position = GetContactPoint();
        record->hit.points[0].direction = direction;
        record->source = GetHandle();
        record->flags2 |= kEventSwingNotification;
        record->kind = kEventKindSwing;
        SendEventMessage(record, entity);
        EventMessageBase::Destroy(record);
    };
    WorldEntity* player = GetPlayerCharacter();
    // The player is told here and left out of the walk below, so it does not get the message
    // twice.
    notify(player);
    const WorldShared hold;
    struct Walk {
        const decltype(notify)* visit;
        WorldEntity* player;
    } walk{&notify, player};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* w = static_cast<Walk*>(context);
            // Marked for every entity visited, including those that the tests after it skip.
            entity->touched = 1;
            if (entity != w->player && !entity->IsOutOfAction()) (*w->visit)(entity);
            return true;
        },
        &walk);
}

void SwingDoorEntity::PostStimulusNearPlayer(bool opening) {
    const WorldEntity* player = GetPlayerCharacter();
    const DoorHooks& hooks = GetDoorHooks();
    if (player == nullptr || hooks.postStimulus == nullptr) return;
    const Vec4 local = LocalOf(this, player->transform.position);
    if (std::fabs(local.x) > kStimulusHalfExtent || std::fabs(local.z) > kStimulusHalfExtent) return;
    // The door's own transform stands in for the bone when there is no pose or skeleton.
    Transform bone = transform;
    if (const PoseComponent* pose = Entity::GetPoseComponent(this);
        pose != nullptr && pose->skeleton != nullptr)
        Skeleton::GetBoneTransform(pose->skeleton, hingeBone, &bone);
    // leaf is the middle of a leaf one unit wide and one high, following the hinge bone; half
    // reaches from there to a corner along the frame. For an unrotated closed door at the origin
    // both are (0, 0.5, 0.5), so the stimuli land at (0, 1, 1) and (0, 0, 0), two opposite
    // corners.
    const Vec4 leaf = transform.position + (Transform::Rotate(&bone, kLeafAxis) + kLeafOffset) * kLeafScale;
    const Vec4 half = (Transform::Rotate(&transform, kWidthAxis) + kLeafOffset) * kLeafScale;
    const uint64_t name = opening ? kOpeningEvent : kClosingEvent;
    hooks.postStimulus(name, leaf + half, player->GetHandle(), kStimulusValue, 0);
    hooks.postStimulus(name, leaf - half, player->GetHandle(), kStimulusValue, 0);
}

// Unlike GetUserSide, this goes by position alone and stores nothing.
bool SwingDoorEntity::UserSideAlternative(const WorldEntity* u) const {
    return LocalOf(this, u->transform.position).z < 0.0f;
}

// The result comes from the first source that applies: no user gives false, alternative mode uses
// plain position, tracking uses the remembered side, and otherwise position and motion decide. The
// first two leave userSide as it was.
bool SwingDoorEntity::GetUserSide() {
    const WorldEntity* u = user.Resolve();
    if (u == nullptr) return false;
    if (GetDoorSettings().alternativeMode != 0) return UserSideAlternative(u);
    const bool open = std::fabs(angle) > kClosedAngle;
    // const_cast: the engine's casts take the mutable entity; nothing is written through it.
    const SecondaryActor* actor = SecondaryActor::Cast(const_cast<WorldEntity*>(u));
    const Vec4 axis = Transform::Rotate(&transform, kNormalAxis);
    if (sideTracking != 0) {
        // A tracked user keeps its side until it is seen crossing the open door.
        if (actor != nullptr && open && SecondaryActor::GetCrossingCount(actor) > 0) {
            // The angle's sign is used twice and cancels out: a crossing against the axis gives 1
            // and one along it gives 0, whichever way the door is open. At angle -0.5, moving
            // against the axis, n is flipped, along is true and angle < 0 yields 1.
            const Vec4 n = angle < 0.0f ? axis * -1.0f : axis;
            const bool along = Dot3(n, SecondaryActor::GetCrossingDirection(actor)) > 0.0f;
            userSide = (along ? angle < 0.0f : angle > 0.0f) ? 1 : 0;
        }
        return userSide != 0;
    }
    Transform bone = transform;
    if (const PoseComponent* pose = Entity::GetPoseComponent(this);
        pose != nullptr && pose->skeleton != nullptr)
        Skeleton::GetBoneTransform(pose->skeleton, hingeBone, &bone);
    // v is the user relative to the turned leaf, e relative to the fixed frame. They disagree in
    // the wedge between the two.
    const Vec4 v = Transform::InverseRotate(&bone, u->transform.position - bone.position);
    const Vec4 e = LocalOf(this, u->transform.position);
    const bool near = Length3(e) < kDoorReach;
    bool result = e.z < 0.0f;
    if (!open) {
        result = v.z < 0.0f;
    } else if (angle > 0.0f) {
        // Within reach, a user in that wedge belongs to the leaf's side. With a positive angle,
        // e.z = 0.3 and v.z = -0.2 turn false into true; the branch below mirrors this.
        if (v.z < 0.0f && e.z > 0.0f && near) result = true;
    } else if (v.z > 0.0f && e.z < 0.0f && near) {
        result = false;
    }
    // One passing through goes by where it heads, not where it stands.
    if (actor != nullptr && SecondaryActor::IsTraversing(actor) && open) {
        Vec4 motion;
        result = Dot3(*actor->GetMotion(&motion), axis) < 0.0f;
    }
    userSide = result ? 1 : 0;
    return result;
}

// A link user whose current target is this link, in either direction, passes at once. Everyone
// else passes only if the door is neither automatic nor animated.
bool SwingDoorEntity::UserTest() const {
    if (LinkObject* link = LinkObject::Of(ObjectId::Resolve(navigationLink))) {
        const WorldEntity* linkUser = NavLink::GetUser(link);
        const DoorHooks& hooks = GetDoorHooks();
        WorldEntity* character = linkUser != nullptr && hooks.castCharacter != nullptr
                                     ? hooks.castCharacter(const_cast<WorldEntity*>(linkUser))
                                     : nullptr;
        if (character != nullptr) {
            const void* target = character->GetCurrentTarget();
            // The null test on target comes first, so a missing reverse link cannot match a
            // missing target.
            if (target != nullptr && (target == link || target == NavLink::GetReverse(link))) return true;
        }
    }
    return !(IsAutomatic() || IsAnimated());
}
