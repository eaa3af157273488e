// The points a character is asked for: where it aims, where its controllers point in its own
// frame, where its path leads, where the player's focus lies, and a few bone and pose reads.

#include <cmath>

#include "character/class/character.h"
#include "character/core/item_data.h"
#include "engine/actors/aim_service.h"
#include "engine/actors/player_focus.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/app_state_base.h"
#include "engine/core/services.h"
#include "engine/navigation/point_sequence.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "world/handle_and_transform.h"

namespace {

// The controller's aim offset from the body's centre, and the forward reach of a point ahead.
constexpr Vec4 kControllerAimOffset{0.0f, 1.6f, 0.0f, 0.0f};
constexpr Vec4 kTargetLocalPoint{0.0f, 1.6f, 1.0f, 0.0f};
constexpr Vec4 kPointAheadAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kPathLookDistance = 2.0f;
// Serves twice in GetPathPointAhead: as the speed that must be exceeded, and as the distance
// looked ahead when it is not. Changing it moves both.
constexpr float kPathSpeedThreshold = 1.5f;
constexpr float kPathFastDistance = 3.0f;
constexpr Vec4 kPathDefaultPoint{0.0f, 0.0f, 0.0f, 1.0f};
// Compared with squared distances, so 1.0e12 stands for a million units; a player at or beyond
// that is never picked.
constexpr float kNearestPlayerStart = 1.0e12f;
// Also a squared quantity: a segment of about 0.001 units or shorter counts as having no
// direction.
constexpr float kSegmentEpsilon = 1.0e-6f;
constexpr uint8_t kPathLinkKind = 1;

Vec4 LocalToWorld(const Transform& frame, const Vec4& local) {
    return frame.position + Transform::Rotate(&frame, local);
}

// Undoes LocalToWorld, so the steps run in reverse: the position comes off first, then the
// rotation. Swapping them would rotate the world position itself.
Vec4 WorldToLocal(const Transform& frame, const Vec4& world) {
    return Transform::InverseRotate(&frame, world - frame.position);
}

// The slots keep bank B's output first and bank A's second, as the character receives them.
// Modes 1 and 2 name the block's points; 0 and 3 the body's own point; any other mode none.
bool BlockPoint(const ControllerOutput& block, Vec4* out) {
    if (block.kind == 1) return *out = block.point0, true;
    if (block.kind == 2) return *out = block.point1, true;
    *out = Vec4{};
    // Both callers ignore the result, so a mode such as 4 has them convert the zeroed point like
    // any other.
    return false;
}

// Callers read missing slots as mode 0, which sends a character without controllers down the same
// path as one whose block asks for the body's point.
bool IsBodyMode(int32_t mode) {
    return mode == 0 || mode == 3;
}

}  // namespace

// An override that is active or targeted wins over the knowledge record, and with neither source
// the answer is a zero vector. The result is in world space when it comes from the override.
Vec4* Character::GetAimPoint(const Character* c, Vec4* out) {
    const AimOverride& aim = c->control.aimOverride;
    if (aim.overrideActive != 0 || aim.overrideTargeted != 0) {
        // The view vector is taken as local to the character: it is rotated by the transform and
        // added to the position, so the aim point lies one view vector away from the character's
        // origin.
        Vec4 view{};
        c->GetViewDirection(&view);
        *out = LocalToWorld(c->transform, view);
        return out;
    }
    if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c)) return record->GetLookPointA(out);
    *out = Vec4{};
    return out;
}

// Answers from bank A's output, in the character's own frame. For an unrotated character at (10,
// 0, 5), a block point of (12, 1.6, 5) comes back as (2, 1.6, 0).
Vec4* Character::GetControllerSlotPoint(const Character* c, Vec4* out) {
    const ControllerSlots* slots = c->controllerSlots;
    const int32_t mode = slots != nullptr ? slots->bankAOutput.kind : 0;
    // Going out to the world and back cancels, so apart from rounding the answer is the offset
    // itself, wherever the character stands.
    if (IsBodyMode(mode)) {
        *out = WorldToLocal(c->transform, LocalToWorld(c->transform, kControllerAimOffset));
        return out;
    }
    Vec4 world{};
    // The slots cannot be null here, since null slots gave mode 0 and returned above.
    BlockPoint(slots->bankAOutput, &world);
    *out = WorldToLocal(c->transform, world);
    return out;
}

// Sources are tried in order: the aim service when asked for, then the body's own point, then bank
// B's output. The service's and the block's points are returned in the character's frame, so a
// caller has to know which source answered before using the result.
Vec4* Character::GetTargetPoint(const Character* c, Vec4* out, bool useService, int32_t a) {
    (void)a;
    if (useService) {
        const auto* service = static_cast<const AimService*>(ServiceLocator::Get(kAimServiceId, 1));
        Vec4 aimed{};
        // A missing or inactive service, or one with no point for this character, is no failure:
        // the query goes on to the controller slots.
        if (service != nullptr && service->IsActive() && service->GetPointFor(c, &aimed)) {
            *out = WorldToLocal(c->transform, aimed);
            return out;
        }
    }
    const ControllerSlots* slots = c->controllerSlots;
    const int32_t mode = slots != nullptr ? slots->bankBOutput.kind : 0;
    // The body's own point is the one point this query leaves in the world.
    if (IsBodyMode(mode)) {
        *out = LocalToWorld(c->transform, kTargetLocalPoint);
        return out;
    }
    Vec4 world{};
    BlockPoint(slots->bankBOutput, &world);
    *out = WorldToLocal(c->transform, world);
    return out;
}

Transform* Character::GetPointAhead(const Character* c, Transform* out, int32_t a, int32_t b) {
    (void)a, (void)b;
    *out = c->transform;
    // Rotate reads the copy already made in out, and only the position is changed, so the result
    // keeps the character's facing and stands one unit along its local z axis.
    out->position = out->position + Transform::Rotate(out, kPointAheadAxis);
    return out;
}

// Picks the first that applies: the character's position without a path, the point 2 units along a
// path at least that long, the linked object's position, or the local movement goal turned into
// world space.
Vec4* Character::GetPathLookPoint(const Character* c, Vec4* out) {
    const PointSequence* path = c->GetMovementPath();
    if (path == nullptr || path->count == 0) {
        *out = c->transform.position;
        return out;
    }
    if (PointSequence::GetLength(path) >= kPathLookDistance) {
        *out = PointSequence::PointAtDistance(path, kPathLookDistance);
        return out;
    }
    // Reached only when the path is shorter than 2 units, so the look point comes from what lies
    // past the path's end rather than from the path.
    const EngineObject* link = c->GetPathLinkObject();
    if (link != nullptr && link->kind == kPathLinkKind) {
        *out = link->position;
        return out;
    }
    *out = LocalToWorld(c->transform, c->GetMovementLocalGoal());
    return out;
}

// Unlike GetPathLookPoint, a missing path or an inactive movement state leaves the fixed default
// point, not the character's position, which is why out is filled before the test.
Vec4* Character::GetPathPointAhead(const Character* c, Vec4* out) {
    *out = kPathDefaultPoint;
    const PointSequence* path = c->GetMovementPath();
    if (!c->IsMovementStateActive() || path == nullptr || path->count == 0) return out;
    Vec4 motion{};
    c->GetMotionVector(&motion);
    // Vertical motion is left out, so falling does not lengthen the look. A motion of (1.2, 5,
    // 1.6) gives a speed of 2, above 1.5, and so a distance of 3; a speed of exactly 1.5 gives
    // 1.5.
    const float speed = std::sqrt(motion.x * motion.x + motion.z * motion.z);
    const float distance = speed > kPathSpeedThreshold ? kPathFastDistance : kPathSpeedThreshold;
    *out = PointSequence::PointAtDistance(path, distance);
    return out;
}

// Tries the player's focus entity, then the primary record's subject if it is of the focus type,
// then the nearest player. With none of them the point stays zero.
Vec4* Character::GetPlayerFocusPoint(const Character* c, Vec4* out) {
    *out = Vec4{};
    if (const WorldEntity* player = GetPlayerCharacter()) {
        if (const WorldEntity* focus = PlayerFocus::GetFocusEntity(player)) {
            *out = focus->transform.position;
            return out;
        }
    }
    if (const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c)) {
        const WorldEntity* subject = record->GetSubjectEntity();
        if (subject != nullptr && KnowledgeClasses::IsKindOf(subject->typeRecord, kFocusSubjectType)) {
            *out = subject->transform.position;
            return out;
        }
    }
    AppInterface* app = GetAppInterface();
    // Without an app the count is 0, so the loop below never dereferences the null pointer.
    const int32_t players = app != nullptr ? app->GetPlayerCount(0) : 0;
    float nearest = kNearestPlayerStart;
    for (int32_t i = 0; i < players; ++i) {
        EntityHandle handle{};
        const WorldEntity* entity = app->GetPlayerEntityHandle(&handle, i, 0)->Resolve();
        if (entity == nullptr) continue;
        const float distance = DistanceSquared3(entity->transform.position, c->transform.position);
        // Distances are compared squared, which keeps the order without a root. Of two players
        // equally far away, the one with the lower index stays.
        if (distance >= nearest) continue;
        nearest = distance;
        *out = entity->transform.position;
    }
    return out;
}

Vec4* Character::GetPrimaryRecordPosition(const Character* c, Vec4* out) {
    *out = Vec4{};
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(c);
    if (record == nullptr) return out;
    HandleAndTransform at;
    HandleAndTransform::Init(&at);
    record->GetPosition(&at);
    *out = at.transform.position;
    return out;
}

// Drops the aim origin onto the line from the muzzle through end. With start (0, 0, 0), end (0, 0,
// 10) and origin (0.5, 1.6, 2), the result is (0, 0, 2). The distance is not clamped, so an origin
// behind the start gives a point behind it.
Vec4* Character::ComputeSegmentStart(const Character* c, Vec4* out, const Vec4& end) {
    // Without an item the line starts where the character stands.
    const ItemData* data = Item::GetData(static_cast<const InventoryItem*>(c->GetActionItem()));
    const Vec4 start =
        data != nullptr ? LocalToWorld(c->transform, data->muzzle.position) : c->transform.position;
    Vec4 direction = end - start;
    const float lengthSq = Dot3(direction, direction);
    // When start and end nearly coincide the direction becomes zero, which avoids dividing by zero
    // and makes the result the start itself.
    direction = lengthSq > kSegmentEpsilon ? direction * (1.0f / std::sqrt(lengthSq)) : Vec4{};
    Vec4 origin{};
    c->GetAimOrigin(&origin);
    *out = start + direction * Dot3(origin - start, direction);
    return out;
}

// The returned pointer leads into the owner's animation component and is good only as long as that
// component lives.
const PoseChannel* Character::GetPoseChannel(const WorldEntity* owner, int32_t index) {
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, far past the
    // count.
    if (static_cast<uint32_t>(index) >= AnimationComponent::kPoseChannelCount || owner == nullptr)
        return nullptr;
    const AnimationComponent* animation = Entity::GetAnimationComponent(owner);
    return animation != nullptr ? &animation->poseChannels[index] : nullptr;
}
