/*
 * Builds a per-character snapshot for steering and, from a chosen result point, works out the
 * speed class and the hurry flag. Build fills the context from the character, its goal and its
 * tracked entity; the later steps read that context and write their answers back into it.
 * TryHoldPoint can supply the result itself. ChooseSpeedClass relies on the result fields and the
 * band and clear flags being set beforehand, and it runs UpdateHurry on the way. Whatever sets
 * resultPoint has to call FinishResult afterwards, since the offset, direction, side and distance
 * are derived there.
 */
#include "world/tracker/move_context.h"

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_settings.h"
#include "engine/actors/actor_state.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "engine/actors/state_component.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/query_filter.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/placement_table.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/value_threshold.h"
#include "world/attached_state.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/tracker/tracker_utilities.h"

namespace {

// Build stamps one of these two on trackRequest, so the request's sourceLine tells whether there
// was a tracked entity.
constexpr uint32_t kTrackRequestLine = 508;
constexpr uint32_t kNoTrackRequestLine = 527;

void ReadLocation(const NavLocation& location, Vec4* point, const NavPolygon** node,
                  const NavRegion** region) {
    // The returned point may lie in this local, so it is copied out before the function ends.
    Vec4 scratch;
    *point = *NavLocation::GetWorldPoint(&location, &scratch);
    *node = NavLocation::FindNode(&location, 0);
    *region = NavLocation::GetRegion(&location);
}

const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<const HeldItem*>(entity->GetHeldItem()) : nullptr;
}

// Nothing about the tracked entity keeps it too busy to be hurried after.
bool TrackedIsFree(const CharacterMoveContext* c) {
    // The held item is looked up on the tracked root's actor, while the character and secondary
    // actor tests below look at the tracked entity itself.
    const HeldItem* item = HeldItemOf(c->trackedActor);
    if (item != nullptr && HeldItem::IsInUse(item)) return false;
    const Character* trackedCharacter = Character::Cast(c->tracked);
    if (trackedCharacter != nullptr && StateComponent::IsBlocking(CharacterComponentTable::GetStateComponent(
                                           ComponentTableOf(trackedCharacter))))
        return false;
    SecondaryActor* secondary = SecondaryActor::Cast(c->tracked);
    if (secondary == nullptr) return true;
    // The status is refreshed before the busy and pending reads. An entity that is no secondary
    // actor has already passed as free above.
    secondary->status.Refresh();
    return !SecondaryActor::IsBusy(secondary) && SecondaryActor::GetPendingCount(secondary) <= 0;
}

// Without an attached state the answer is no; a state of another class than ActorState permits at
// once. Only an ActorState needs the coordinator's consent, and a character without a coordinator
// is then refused.
bool HurryPermitted(const CharacterMoveContext* c) {
    EntityHandle tracked;
    Character::GetTrackedHandle(c->character, &tracked);
    const AttachedStateB* state = GetAttachedStateB(tracked);
    if (state == nullptr) return false;
    if (!IsOfClass(state->typeRecord, ActorState::Descriptor())) return true;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c->character);
    return coordinator != nullptr &&
           ActorCoordinator::IsRoleWanted(coordinator, c->character, kHurryPermissionKey);
}

bool TrackedMovesFast(const CharacterMoveContext* c) {
    if (!MeetsClampedThreshold(c->character->taskValues, kHurryValueIndex, HurryValueThreshold)) return false;
    Vec4 motion;
    c->tracked->GetMotion(&motion);
    return Dot3(motion, motion) > HurrySpeedSq;
}

// Maps an approach style to a class, with f the preferred distance and h half the tolerance e.
// With f 4 and e 1, style 1 gives 2 once the result is more than 5.5 away and style 3 gives 1
// beyond 4.5; nearer, they give 1 and 0. An unclear goal picks the faster class of either style
// before any distance is compared. Style 3 also gives 0 when the result does not lie towards the
// goal, which includes a zero goal direction. Unlisted styles return the fallback.
int32_t StyleSpeedClass(const CharacterMoveContext* c, int32_t style, float f, float e, int32_t a,
                        bool itemRaised, float settingsFar, int32_t fallback) {
    const float h = e * HalfFactor;
    const float l = c->resultDistance;
    const float dist = c->trackedDistance;
    switch (style) {
        case 0:
            return 2;
        case 1:
            if (c->goalClear == 0) return 2;
            if (a > 1 && l < f - h) return 1;
            if (l > e + f + h) return 2;
            return 1;
        case 2:
            return 1;
        case 3:
            if (c->goalClear == 0) return 1;
            if (itemRaised && settingsFar > dist) return 0;
            if (Dot3(c->resultOffset, c->toGoalUnit) <= 0.0f) return 0;
            if (a > 0 && l < f - h) return 0;
            if (l > f + h) return 1;
            return 0;
        case 4:
            return 0;
        default:
            return fallback;
    }
}

// The ray from the result along the way there: stopped outright (status 1), the character
// does not hurry into the obstacle.
bool ObstacleAhead(const CharacterMoveContext* c) {
    const NavPolygon* node = NavLocation::FindNode(&c->resultLocation, 0);
    const NavRegion* region = NavLocation::GetRegion(&c->resultLocation);
    // A result closer than about 0.001 has no usable direction, so the ray then follows the
    // character's facing.
    const Vec4 along =
        Dot3(c->resultOffset, c->resultOffset) > DirectionEpsilonSq ? UnitOrZero(c->resultOffset) : c->facing;
    NavRayRequest request;
    InitTrackerRay(&request, node, c->queryFilter, c->areaMask, NavRayTolerance);
    const Vec4 ray = along * ObstacleProbeLength;
    // The query runs in the region's own frame. The start is a point and takes the full body
    // transform; the ray is a direction and is only rotated. Without a region both stay as they
    // are.
    request.start = region != nullptr ? NavRegions::ToBodyFrame(region->body, c->resultLocation.position)
                                      : c->resultLocation.position;
    request.ray = region != nullptr && region->body != nullptr
                      ? Transform::InverseRotate(&region->body->frame, ray)
                      : ray;
    return RunSpatialQuery(region, &request) == NavRayQueries::kStopped;
}

}  // namespace

bool IsMoveExcludedClass(const WorldEntity* character) {
    return character != nullptr && IsOfClass(character->typeRecord, CharacterVariantE::Descriptor());
}

Vec4 UnitOrZero(const Vec4& v) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= DirectionEpsilonSq) return Vec4{};
    // The scaling may touch w as well, so the return below rebuilds the vector with w 0.
    const Vec4 u = v * (1.0f / std::sqrt(lengthSq));
    return Vec4{u.x, u.y, u.z, 0.0f};
}

// Needs position, up and resultPoint set. For an offset shorter than about 0.001, direction and
// side become zero while resultDistance keeps the small true length.
void FinishResult(CharacterMoveContext* c) {
    c->resultOffset = c->resultPoint - c->position;
    c->resultOffset.w = 0.0f;
    c->resultDirection = UnitOrZero(c->resultOffset);
    c->resultSide = Cross3(c->up, c->resultDirection);
    c->resultDistance = std::sqrt(Dot3(c->resultOffset, c->resultOffset));
}

MoveRequest MakeMoveRequest(uint32_t sourceLine) {
    MoveRequest request;
    request.sourceFile = __FILE__;
    request.sourceLine = sourceLine;
    request.sourceFunction = "CharacterTracker::UpdateMoveRequestBatch";
    return request;
}

CharacterMoveContext* CharacterMoveContext::Build(CharacterMoveContext* out, Character* character) {
    CharacterMoveContext& c = *out;
    c.character = character;
    character->GetProbeLocation(&c.probeLocation);
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    c.position = world.position;
    c.rotation = world.rotation;
    c.facing = Transform::Rotate(&world, kMoveForwardAxis);
    c.up = Transform::Rotate(&world, kMoveUpAxis);
    c.worldTransform = world;
    c.probeNode = NavLocation::FindNode(&c.probeLocation, 0);
    c.probeRegion = NavLocation::GetRegion(&c.probeLocation);
    c.goalLocation = character->goalLocation;
    ReadLocation(c.goalLocation, &c.goalPoint, &c.goalNode, &c.goalRegion);
    // Both points may carry a w, so it is cleared to leave a pure direction.
    c.toGoal = c.goalPoint - c.position;
    c.toGoal.w = 0.0f;
    c.toGoalUnit = UnitOrZero(c.toGoal);
    NavAgent::GetQueryFilter(&c.queryFilter, &character->navAgentSettings, &PursuitRayBlocksButOwner, 1,
                             character->GetHandle());
    c.areaMask = GetTimedValue16(&character->navAgentSettings);
    c.placement = Character::GetIndexedRecord(character);
    c.placementState = PlacementTable::GetState(character->indexedRecordIndex);
    c.currentRequest = character->moveRequest;

    WorldEntity* tracked = Character::GetTrackedEntity(character);
    WorldEntity* root = tracked != nullptr ? tracked->GetRootEntity() : nullptr;
    NavLocation own;
    if (tracked != nullptr) tracked->GetNavLocation(&own);
    // Starts as the tracked entity's own location and is replaced by the root's probe location
    // when there is a root. The request, trackedPoint and toTracked therefore refer to the root,
    // and only trackedOwnLocation keeps the entity's own place.
    NavLocation trackedLocation = own;
    if (root != nullptr) root->GetProbeLocation(&trackedLocation);
    c.trackRequest = MakeMoveRequest(tracked != nullptr ? kTrackRequestLine : kNoTrackRequestLine);
    if (tracked != nullptr) {
        c.trackRequest.active = 1;
        c.trackRequest.target = trackedLocation;
        c.trackRequest.approach = trackedLocation;
    }
    c.tracked = tracked;
    c.trackedRoot = root;
    c.trackedActor = Entity::AsActor(root);
    c.trackedOwnLocation = own;
    c.trackedLocation = trackedLocation;
    ReadLocation(c.trackedLocation, &c.trackedPoint, &c.trackedNode, &c.trackedRegion);
    // With nothing tracked, the point read from the default location is discarded.
    if (tracked == nullptr) c.trackedPoint = Vec4{};
    c.toTracked = tracked != nullptr ? c.trackedPoint - c.position : Vec4{};
    c.toTracked.w = 0.0f;
    c.toTrackedUnit = UnitOrZero(c.toTracked);
    // Taken from the character, not measured from toTracked. FLT_MAX makes a missing target count
    // as very far, so without a placement or fixed approach ChooseSpeedClass ends up at style 0.
    c.trackedDistance = tracked != nullptr ? character->trackedDistance : FLT_MAX;
    c.steeringObject = character->GetSteeringObject();
    c.trackedItem = HeldItemOf(c.trackedActor);
    c.hasInteraction = 0;
    InteractionRecord::Init(&c.interaction);
    c.interactionLocation = NavLocation{};
    c.inBand = 0;
    c.goalClear = 0;
    c.resultClear = 0;
    c.offsetValid = 0;
    c.resultPoint = kOriginPoint;
    c.resultOffset = Vec4{};
    c.resultDirection = Vec4{};
    c.resultSide = Vec4{};
    c.resultDistance = 0.0f;
    c.speedClass = 1;
    c.hurry = 0;
    c.resultLocation = NavLocation{};
    return out;
}

// Every false return comes before the first write, so the context is then unchanged and another
// step can still choose the result.
bool TryHoldPoint(CharacterTracker* tracker, CharacterMoveContext* c) {
    Character* character = c->character;
    if (IsMoveExcludedClass(character)) return false;
    if (!FindPursuitResultForSnapshot(tracker, character->GetHandle(), nullptr)) return false;
    // The never marker is tested first so that it does not enter the subtraction.
    if (character->holdPointTime == kNeverTime ||
        !(NowOf(character) - character->holdPointTime < kHoldPointWindow))
        return false;
    Vec4 p = character->holdPoint;
    // If the current target is within 1 unit of the hold point, it is kept as the destination. A
    // target 0.8 away gives 0.64 against 1 and is reused, so small shifts of the hold point do not
    // redirect the character.
    if (c->currentRequest.active != 0) {
        Vec4 scratch;
        const Vec4 target = *NavLocation::GetWorldPoint(&c->currentRequest.target, &scratch);
        if (DistanceSquared3(target, p) <= HoldSnapRadius * HoldSnapRadius) p = target;
    }
    static ProfileRecord profile{"hold point"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    NavLocation::FindNearest(&c->resultLocation, p, 1, 0.0f, Vec4{}, HoldSnapRadius, HoldSearchHeight, 0x7f);
    Vec4 scratch;
    // The point is read back from the location found, so resultPoint and resultLocation agree.
    c->resultPoint = *NavLocation::GetWorldPoint(&c->resultLocation, &scratch);
    c->speedClass = 1;
    c->hurry = 0;
    c->goalClear = 0;
    FinishResult(c);
    ProfileScope::End(&profile, profileStart);
    return true;
}

void UpdateHurry(CharacterTracker* tracker, CharacterMoveContext* c) {
    c->hurry = 0;
    const PlacementRecord* p = c->placement;
    if (p == nullptr || p->holdKey != 0 || p->enabled == 0 || (p->bandMode != 1 && p->bandMode != 2)) return;
    if (c->tracked == nullptr || !TrackedIsFree(c)) return;
    Vec4 scratch;
    // Read from resultLocation, not resultPoint, so the location must be filled before this runs.
    const Vec4 result = *NavLocation::GetWorldPoint(&c->resultLocation, &scratch);
    if (!(DistanceSquared3(c->position, result) > HurryMinDistanceSq)) return;
    if (!HurryPermitted(c)) return;
    DistanceBand band;
    GetCharacterDistanceBand(tracker, &band, c->character);
    // With a far distance of 6 the character counts as outside only beyond 8.
    const bool outsideBand = c->trackedDistance > band.farDistance + HurryDistanceMargin;
    if (TrackedMovesFast(c) || outsideBand) c->hurry = 1;
}

void ChooseSpeedClass(CharacterTracker* tracker, CharacterMoveContext* c) {
    const int32_t a = ActorEntity::GetGait(c->character);
    const bool itemRaised = c->trackedItem != nullptr &&
                            HeldItem::GetCarrier(c->trackedItem) == c->trackedActor &&
                            HeldItem::IsActive(c->trackedItem);
    const float dist = c->trackedDistance;
    const ActorSettingsRecord* settings = GetActorSettingsRecord(tracker, c->character);
    // Zero without settings, so the raised-item test in style 3 cannot succeed for a distance of
    // zero or more.
    const float settingsFar = settings != nullptr ? settings->second.farDistance : 0.0f;
    const PlacementRecord* placement = c->placement;
    int32_t style = 0;
    float f = DefaultPreferredDistance;
    float e = DefaultDistanceTolerance;
    if (placement != nullptr) {
        style = placement->approachStyle;
        f = placement->preferredDistance;
        e = placement->distanceTolerance;
    } else if (c->character->UsesFixedApproach()) {
        style = 2;
    } else {
        // A distance of 2 gives style 3, 5 gives style 2, and 10 or more gives style 0.
        style = dist < NearStyleDistance ? 3 : (dist < MidStyleDistance ? 2 : 0);
    }
    // The current gait is the fallback for an unlisted style; 3 and above fall back to 0.
    int32_t g = a < 3 ? a : 0;
    // Inside the band the placement's own speed code decides and the style is ignored; without a
    // placement the class is 0.
    if (c->inBand != 0)
        g = placement != nullptr ? PlacementRecord::GetSpeedClass(placement->inBandSpeedCode) : 0;
    else
        g = StyleSpeedClass(c, style, f, e, a, itemRaised, settingsFar, g);
    // Has to precede the stop test below, which reads the flag it sets.
    UpdateHurry(tracker, c);
    const bool referenced =
        placement != nullptr && (placement->references[0] != nullptr || placement->references[1] != nullptr ||
                                 placement->references[2] != nullptr);
    // At gait 0 the tolerance is added, so with the default 1 the limit is 2 instead of 1, and a
    // character at gait 0 is held back from farther out than a moving one.
    const float stopWithin = (a == 0 ? e : 0.0f) + HurryStopMargin;
    // The ray query stands last, so it is cast only when all the cheaper conditions hold. A hit
    // sets the class to 0 but leaves the hurry flag at 1.
    if (c->inBand == 0 && c->hurry == 1 && !IsMoveExcludedClass(c->character) && !referenced &&
        (c->character->moveFlags & 0x02) == 0 && c->resultClear == 1 && c->resultDistance < stopWithin &&
        ObstacleAhead(c))
        g = 0;
    c->speedClass = g < 3 ? g : 0;
}
