/*
 * Picks, among the items linked to a target, the one its owner should use and the place to stand
 * at it. Items come in through a type and user filter, and are dropped when they move, lie too far
 * away, lack a usable foot point or are hidden from the owner. Each one left is asked for its
 * cheapest free place, and the items are then ranked by sight and distance. The search runs only
 * while the tracker's item type is 0, which SetItemType decides.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "character/character_fwd.h"
#include "engine/interaction/item_use_sites.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/point_projection.h"
#include "engine/spatial/line_tests.h"
#include "engine/world/entity_type_hash.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/character_reads.h"
#include "knowledge/entity_foot_point.h"
#include "knowledge/event_tracker.h"
#include "options/frame_state.h"

namespace {

// The search over the items linked to a target.
constexpr int32_t kEntityBuffer = 512;
constexpr int32_t kCandidateLimit = 128;
constexpr float kProjectionTolerance = 0.5f;
constexpr float kPayloadRadiusMargin = 2.0f;
constexpr float kSearchRadius = 40.0f;
constexpr float kMinimumAnchorSize = 0.25f;
// A place is level when the item stands about its height, raised when it stands up to a step
// above it.
constexpr float kLevelLow = -0.5f;
constexpr float kLevelHigh = 0.5f;
constexpr float kRaisedLow = 0.4f;
constexpr float kRaisedHigh = 1.5f;
constexpr uint64_t kPlaceQueryFilter = 0x110001;
constexpr float kPlaceQueryRadius = 0.3f;
constexpr float kReachLimit = 1.5f;
constexpr float kReachPenalty = 4.0f;
constexpr float kLevelPenalty = 1.0f;
constexpr float kRayHeight = 1.0f;
constexpr float kEyeOffset = 1.6f;
constexpr float kMinimumPathCost = 1.0f;
constexpr float kMinimumItemDistance = 1.0f;
constexpr float kCostLimit = 60.0f;
constexpr float kOwnSightWeight = 10.0f;
constexpr float kTargetSightWeight = 5.0f;
constexpr float kInitialScore = -FLT_MAX;

// The comparison with zero is exact, so the slightest motion disqualifies an item.
bool Moves(const WorldEntity* entity) {
    Vec4 motion{};
    entity->GetMotion(&motion);
    return motion.x != 0.0f || motion.y != 0.0f || motion.z != 0.0f;
}

bool IsItemType(uint64_t hash) {
    return hash == EventTracker::kFirstItemType || hash == EventTracker::kSecondItemType;
}

struct ItemFilter {
    EntityHandle target;
};

// CollectEntities hands the ItemFilter back as the context. The type test comes first, so HasUser
// is asked only about the two item types.
bool IsLinkedItem(const WorldEntity* entity, const void* context) {
    const auto* filter = static_cast<const ItemFilter*>(context);
    return IsItemType(GetEntityTypeHash(entity)) && ItemUseSites::HasUser(entity, filter->target);
}

// The cost includes penalties and ranks the places of one item, while navDistance is the bare path
// distance that ranks items against each other.
struct ChosenPlace {
    bool found = false;
    float cost = kUnreachablePathDistance;
    float navDistance = 0.0f;
    LocationRef location;
    Vec4 point{};
    uint8_t raised = 0;
};

// The item's free place the owner reaches at the least cost, its standing height fitting the
// item's foot point and the way from it to beneath the item clear.
ChosenPlace ChoosePlace(const Character* owner, const WorldEntity* item, const Vec4& foot) {
    ItemUseLocation places[ItemUseSites::kLocationCapacity];
    int32_t occupancy[ItemUseSites::kLocationCapacity] = {};
    const int32_t count = ItemUseSites::ListLocations(item, places, occupancy);
    ChosenPlace chosen;
    for (int32_t i = 0; i < count; ++i) {
        const ItemUseLocation& place = places[i];
        if (!LocationRef::IsValid(place.location) || occupancy[i] != 0) continue;
        const float c = NavDistanceOf(owner, place.location);
        // The unreachable distance is a sentinel, so it is tested before any penalty is added to
        // it.
        if (c == kUnreachablePathDistance) continue;
        if (place.anchorSize < kMinimumAnchorSize) continue;
        const Vec4 at = LocationRef::GetPosition(place.location);
        // The offset is turned into the anchor's frame, so dy is measured along the anchor's own y
        // axis and not the world's.
        const Vec4 offset = Transform::InverseRotate(&place.anchor, foot - at);
        const float dy = offset.y;
        // The two bands overlap between 0.4 and 0.5, where level wins: a dy of 0.45 is level, 0.5
        // is raised, and 1.5 fits neither.
        const bool level = dy > kLevelLow && dy < kLevelHigh;
        const bool raised = !level && dy > kRaisedLow && dy < kRaisedHigh;
        if (!level && !raised) continue;
        // The end point takes the item's x and z but the place's height, so the ray runs
        // horizontally and t below is the horizontal distance by which it missed.
        const Vec4 beneath{foot.x, at.y, foot.z, 1.0f};
        NavRayRequest request;
        NavRayRequest::Init(&request);
        request.flags[0] = 1;
        request.startNode = reinterpret_cast<uintptr_t>(LocationRef::FindBaseNode(&place.location));
        request.queryFilter = kPlaceQueryFilter;
        request.start = at;
        request.ray = beneath - at;
        request.reach = kPlaceQueryRadius;
        const int32_t answer = RunSpatialQuery(LocationRef::GetRegion(&place.location), &request);
        // A ray that stops early is accepted for a raised item only, and the reach limit below
        // still bounds how far short it may end.
        if (!(answer == NavRayQueries::kReached || (answer == NavRayQueries::kStopped && raised))) continue;
        const float t = std::hypot(request.endPoint.x - beneath.x, request.endPoint.z - beneath.z);
        if (t > kReachLimit) continue;
        // A path of 10 with the ray ending 0.75 short costs 10 + 2 = 12 for a raised item and 13
        // for a level one.
        const float cost =
            c + RemapClamped(0.0f, kReachLimit, 0.0f, kReachPenalty, t) + (level ? kLevelPenalty : 0.0f);
        // On equal cost the place listed earlier is kept.
        if (cost >= chosen.cost) continue;
        chosen = ChosenPlace{true, cost, c, place.location, at, static_cast<uint8_t>(raised ? 1 : 0)};
    }
    return chosen;
}

}  // namespace

// Any type other than the two known ones stores 0, the one value under which FindItemUsePoint
// searches.
void EventTracker::SetItemType(EventTracker* tracker, const EntityHandle& handle) {
    const uint64_t hash = GetEntityTypeHash(handle.Resolve());
    tracker->itemType = hash == kFirstItemType ? 1 : hash == kSecondItemType ? 2 : 0;
}

void EventTracker::FindItemUsePoint(const EventTracker* tracker, const Character* owner,
                                    const WorldEntity* target, ItemUsePoint* out) {
    // Emptied before any exit, so an empty handle means nothing was found. The other output fields
    // then keep their old contents and must not be read.
    out->item = EntityHandle{};
    if (owner == nullptr || IsCharacterIncapacitated(owner) || target == nullptr || target->IsOutOfAction() ||
        tracker->itemType != 0)
        return;
    WorldEntity* buffer[kEntityBuffer];
    const ItemFilter filter{target->GetHandle()};
    const uint32_t found = CollectEntities(&IsLinkedItem, &filter, buffer, kEntityBuffer);
    // The buffer can hold 512 items, but only the first 128 collected are examined.
    const int32_t candidates = std::min(static_cast<int32_t>(found), kCandidateLimit);
    ActionRequestHolder* slot = RequestSlotOf(owner);
    const TypedPayload6a94* payload = slot != nullptr ? TypedPayload6a94::Cast(slot) : nullptr;
    float bestScore = kInitialScore;
    const WorldEntity* best = nullptr;
    ChosenPlace bestPlace;
    Vec4 bestFoot{};
    int32_t seenFromBoth = 0;
    for (int32_t i = 0; i < candidates; ++i) {
        const WorldEntity* m = buffer[i];
        Vec4 foot{};
        GetEntityFootPoint(&foot, m);
        ProjectedPoint projected;
        Navigation::ProjectPointForCharacter(EntityOf(owner), &projected, foot,
                                             Navigation::kProjectOntoSurface);
        // The projection only decides whether the foot point can be used; the distances and sight
        // lines below keep the unprojected point.
        if (!Navigation::IsPointUsable(EntityOf(owner), &projected, kProjectionTolerance) || Moves(m))
            continue;
        // With a payload amount of 10 the item must lie within 12 units of the target; without a
        // payload this limit does not apply.
        if (payload != nullptr &&
            Distance3(foot, target->transform.position) > payload->amount + kPayloadRadiusMargin)
            continue;
        if (Distance3(foot, EntityOf(owner)->transform.position) > kSearchRadius) continue;
        const ChosenPlace place = ChoosePlace(owner, m, foot);
        if (!place.found) continue;
        const Vec4 above{foot.x, foot.y + kRayHeight, foot.z, 1.0f};
        const Vec4 eyeOffset{0.0f, kEyeOffset, 0.0f, 0.0f};
        if (!LineTests::ClearLine(EntityOf(owner)->transform.position + eyeOffset, above, m)) continue;
        const bool targetSees = LineTests::ClearLine(target->transform.position + eyeOffset, above, m);
        // Counted before the distance limits below, so an item that is then dropped for its
        // distance still counts towards the two needed at the end.
        if (targetSees) ++seenFromBoth;
        const float toTarget = Distance3(foot, target->transform.position);
        const float c = place.navDistance;
        if (c < kMinimumPathCost || toTarget < kMinimumItemDistance || c > kCostLimit) continue;
        // With a path of 12 and 6 units to the target, an item the target sees scores 10 + 5 - 12
        // - 6 = -3, and an unseen one -8. Valid scores can be negative, which is why the best
        // score starts at -FLT_MAX and not at zero.
        const float score = kOwnSightWeight + (targetSees ? kTargetSightWeight : 0.0f) - c - toTarget;
        if (score <= bestScore) continue;
        bestScore = score;
        best = m;
        bestPlace = place;
        bestFoot = foot;
    }
    if (best == nullptr) return;
    // An item few see from both ends is offered only to a target that is itself such an item.
    if (seenFromBoth < 2 && !IsEntityOfType(target, kSecondItemType) &&
        !IsEntityOfType(target, kFirstItemType))
        return;
    out->item = best->GetHandle();
    out->location = bestPlace.location;
    out->point = bestPlace.point;
    out->footPoint = bestFoot;
    out->raised = bestPlace.raised;
}
