/*
 * Turns places and motions into positions a character can use, and tests what lies between a
 * character and another entity. ResolveReachableLocation works through its sources in a fixed
 * order: first the request itself, then either a free interaction point or the nearest point on
 * the region of the character's probe location, with the query service as the fallback of the
 * nearest-point search. ClampToCharacterArea chains ProjectToNavigation, ClampToArea and a
 * settling step, each working on the result of the one before. The functions keep no results
 * between calls; they write through the caller's out pointers, several of which may be null.
 */
#include "world/tracker/reachable_location.h"

#include <cmath>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_assigned_area.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_state.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/query_filter.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "entities/base/entity_operations.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "navigation/nav_agent.h"
#include "tasks/character_data_record.h"
#include "tasks/list_reference.h"
#include "world/character_reads.h"
#include "world/entity_pool.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/tracker/tracker_utilities.h"
#include "world/world_entity_manager.h"

// Zero at start, so KeyedValueAccepts answers false without reading any keyed values until this is
// set.
uint8_t ResolveAcceptOption = 0;

namespace {

// IsWedgeToEntityClear rotates this local axis by the character's world transform to get its
// facing.
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kLateralFallbackAxis{1.0f, 0.0f, 0.0f, 0.0f};
constexpr uint16_t kFallbackAreaMask = 127;

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// The squared length is tested before the division, so a vector too short to have a direction
// yields the fallback instead of huge or undefined components. Length counts x, y and z only, but
// w is scaled along with them.
Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    return lengthSq > DirectionEpsilonSq ? v * (1.0f / std::sqrt(lengthSq)) : fallback;
}

// Polygon tests and ray queries work in the region's own frame, so world points pass through here
// first. Without a region the point stays as it is.
Vec4 ToRegionFrame(const NavRegion* region, const Vec4& point) {
    return region != nullptr ? NavRegions::ToBodyFrame(region->body, point) : point;
}

// The character's own keyed value may accept what its areas refuse.
bool KeyedValueAccepts(const Character* character) {
    return ResolveAcceptOption != 0 &&
           EntityKeyedValues::IsTrue(EntityOf(character)->GetKeyedValues(), kResolveAcceptKey);
}

// Whether the character may take p: its navigation can project it and, while it stands in
// its assigned areas, p lies in them too.
bool AcceptsPoint(const Character* character, const Vec4& p) {
    // The area test runs only if the projection has not already refused the point. A character
    // that stands outside its assigned areas is not held to them, so for it a point outside passes
    // as well.
    bool ok = true;
    if (HasNavigationProjectionOf(character) &&
        !NavigationQueries::Project(NavigationQueryOf(character), p, nullptr, HalfFactor))
        ok = false;
    else if (IsPointInAssignedAreasOf(character, PositionOf(EntityOf(character))) &&
             !IsPointInAssignedAreasOf(character, p))
        ok = false;
    // The keyed value overrides either refusal, a failed projection as well as a point outside the
    // areas.
    return ok || KeyedValueAccepts(character);
}

// Decides whether the request can be handed back untouched. It needs a polygon and a region, p on
// that polygon within the ray tolerance, and the caller's verdict from AcceptsPoint in ok; a false
// answer only sends the caller on to its searches.
bool KeepsAsRequested(const Character* character, const NavLocation& requested, const Vec4& p, bool ok) {
    const NavPolygon* node = NavLocation::FindNode(&requested, 0);
    const NavRegion* region = NavLocation::GetRegion(&requested);
    if (node == nullptr || region == nullptr) return false;
    if (!NavNode::ContainsPoint(node, ToRegionFrame(region, p), NavRayTolerance)) return false;
    // The point test applies only to a character whose agent is bound; an unbound one skips it and
    // is judged by the other conditions.
    const bool hasAgent = NavAgentOf(character)->index != NavAgentRecord::kUnbound;
    if (hasAgent && !NavTestPointOf(character, p, 0)) return false;
    // The size comparison is strict: a region of size value 32 is refused, one of 33 may keep the
    // request.
    return region->sizeValue > kKeptRegionSize && ok;
}

// A ray from the interaction point's location toward p; where it ends when it was stopped.
bool RayFromInteraction(const Character* character, const NavLocation& from, const Vec4& p,
                        NavLocation* end) {
    const NavPolygon* node = NavLocation::FindNode(&from, 0);
    const NavRegion* region = NavLocation::GetRegion(&from);
    const WorldEntity* tracked = TrackedEntityAltOf(character);
    uint64_t filter = 0;
    // The tracked entity's handle goes into the filter, or a default handle when nothing is
    // tracked.
    NavAgent::GetQueryFilter(&filter, NavAgentSettingsOf(character), &PursuitRayBlocksLevelOnly, 0,
                             tracked != nullptr ? tracked->GetHandle() : EntityHandle{});
    NavRayRequest request;
    InitTrackerRay(&request, node, filter, GetTimedValue16(NavAgentSettingsOf(character)), NavRayTolerance);
    request.start = ToRegionFrame(region, from.position);
    // The ray is an offset from request.start, not an end point, so start has to be set first and
    // both must be in the same frame.
    request.ray = ToRegionFrame(region, p) - request.start;
    // Reaching p means nothing stopped the ray. In that case end is left unwritten, and the caller
    // must not read it.
    if (RunSpatialQuery(region, &request) == NavRayQueries::kReached) return false;
    const Transform* frame = region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
    // The query answers in the region's frame. Rotating by the body's frame and adding its
    // position undoes ToRegionFrame; a region without a body needs no such step.
    Vec4 world = request.endPoint;
    if (frame != nullptr) world = Transform::Rotate(frame, request.endPoint) + frame->position;
    NavLocation::FromNode(end, static_cast<const NavPolygon*>(request.endNode),
                          Vec4{world.x, world.y, world.z, 1.0f});
    return true;
}

// Takes a free interaction point as the base of the result. The caller must pass a non-null
// interaction, which is written only on success, while out, changed and kind may be null.
bool ResolveWithInteraction(Character* character, const NavLocation& requested, const Vec4& p, bool ok,
                            NavLocation* out, uint8_t* changed, InteractionRecord* interaction,
                            int32_t* kind) {
    InteractionRecord record;
    InteractionRecord::Init(&record);
    const bool found =
        FindFreeInteractionPointOf(character, kResolveInteractionKind, &record, false, nullptr, false);
    // Written before the validity check, so kind can be 2 although the function then returns
    // false.
    if (kind != nullptr) *kind = found ? 2 : 1;
    if (!found || !InteractionRecord::IsValid(&record)) return false;
    NavLocation location;
    InteractionRecord::GetLocation(&record, &location);
    NavLocation result = location;
    // With an acceptable p, the ray from the interaction point decides: if it is stopped, the
    // result is the place where it stopped; if it gets through, the request itself is reachable
    // from there and is used. When p was refused or the interaction point has no polygon, the
    // interaction point's own location stands.
    if (NavLocation::FindNode(&location, 0) != nullptr && ok) {
        NavLocation end;
        result = RayFromInteraction(character, location, p, &end) ? end : requested;
    }
    if (out != nullptr) *out = result;
    // Set on each success here, even when the result is the requested location.
    if (changed != nullptr) *changed = 1;
    *interaction = record;
    return true;
}

bool NearestOnProbeRegion(const NavRegion* region, const Vec4& p, float height, NavLocation* out,
                          uint8_t* changed) {
    NavPointQuery query;
    query.point = p;
    query.radius = ResolveSearchRadius;
    query.height = height;
    // FindNearestPoint signals success with 0, so any other value counts as a failure, as does a
    // query that names no polygon.
    if (NavRegion::FindNearestPoint(region, &query) != 0 || query.node == nullptr) return false;
    // Rejects a hit on another level. With p.y at 2.0, a point at 2.9 is taken and one at 3.0 is
    // not. Written as a negated less-than, the test also rejects a NaN height.
    if (!(std::fabs(query.nearest.y - p.y) < ResolveHeightTolerance)) return false;
    if (out != nullptr) NavLocation::FromNode(out, query.node, query.nearest);
    if (changed != nullptr) *changed = 1;
    return true;
}

// The navigation query service's nearest node, searched low first and then as high as wide.
bool ResolveByService(const Vec4& p, NavLocation* out, uint8_t* changed) {
    NavQueryService* service = NavQueryService::Get();
    NavPointQuery query;
    query.point = p;
    query.radius = ResolveSearchRadius;
    // The low search comes first so that a polygon close to p's height is preferred; only if it
    // finds none is the height raised from 1 to 4, equal to the radius.
    query.height = ResolveFallbackHeight;
    query.areaMask = kFallbackAreaMask;
    query.flag = 1;
    NavPolygon* node = NavQueryService::FindNearestNode(service, &query);
    if (node == nullptr) {
        query.height = ResolveSearchRadius;
        node = NavQueryService::FindNearestNode(service, &query);
    }
    if (node == nullptr) return false;
    const NavRegion* region = NavRegion::FromPoint(query.nearest);
    // Starts from the service's point, then is refined to the point on that polygon nearest to p.
    // Unlike NearestOnProbeRegion, no height tolerance is applied to the outcome.
    Vec4 onNode = query.nearest;
    NavRegion::FindNearestPointOnNode(region, node, p, &onNode);
    if (out != nullptr) NavLocation::FromNode(out, node, onNode);
    if (changed != nullptr) *changed = 1;
    return true;
}

}  // namespace

bool ResolveReachableLocation(const void* /*ignored*/, const Character* character,
                              const NavLocation& requested, NavLocation* out, uint8_t* changed,
                              InteractionRecord* interaction, int32_t* kind) {
    // Set first so that each return that does not go through the interaction search reports 0.
    if (kind != nullptr) *kind = 0;
    Vec4 scratch;
    // GetWorldPoint returns a pointer that may lead to scratch or elsewhere, so the point is
    // copied at once.
    const Vec4 p = *NavLocation::GetWorldPoint(&requested, &scratch);
    // Without a character there is no agent height, area or probe to consult, so only the service
    // can answer.
    if (character == nullptr) return ResolveByService(p, out, changed);

    // The search height follows the character: an agent 1.5 high searches with 2.0.
    const float height = ActorEntity::GetAgentHeight(EntityOf(character)) + ResolveHeightMargin;
    const bool ok = AcceptsPoint(character, p);
    if (KeepsAsRequested(character, requested, p, ok)) {
        if (out != nullptr) *out = requested;
        if (changed != nullptr) *changed = 0;
        return true;
    }
    NavLocation probe;
    EntityOf(character)->GetProbeLocation(&probe);
    const NavRegion* probeRegion = NavLocation::GetRegion(&probe);
    // Without a probe region the search ends here, before the interaction and service steps, and
    // out and changed stay unwritten.
    if (probeRegion == nullptr) return false;
    // A non-null interaction commits the call to this path: its failure is returned as it is,
    // without trying the nearest-point searches below.
    if (interaction != nullptr)
        return ResolveWithInteraction(const_cast<Character*>(character), requested, p, ok, out, changed,
                                      interaction, kind);
    if (NearestOnProbeRegion(probeRegion, p, height, out, changed)) return true;
    return ResolveByService(p, out, changed);
}

bool ResolveReachableLocationProfiled(const void* ignored, const Character* character,
                                      const NavLocation& requested, NavLocation* out, uint8_t* changed,
                                      InteractionRecord* interaction, int32_t* kind) {
    static ProfileRecord record{"reachable location"};
    const uint64_t recordStart = ProfileScope::Begin(&record);
    const bool found =
        ResolveReachableLocation(ignored, character, requested, out, changed, interaction, kind);
    ProfileScope::End(&record, recordStart);
    return found;
}

bool ProjectToNavigation(const void* /*ignored*/, const void* query, const Vec4& point, Vec4* out) {
    *out = point;
    Vec4 projected = point;
    // On success out keeps the point as given, and whatever Project wrote to projected is dropped.
    if (NavigationQueries::Project(query, *out, &projected, HalfFactor)) return true;
    *out = projected;
    return false;
}

bool ClampToArea(const void* /*ignored*/, const Area* area, const Vec4& point, Vec4* out) {
    *out = point;
    Vec4 circle;
    const Area* volume = nullptr;
    // circle receives the centre in x, y, z and the radius in w; volume stays null for an area
    // that has none.
    if (!Area::ResolvePosition(area, &circle, &volume)) return true;
    bool unchanged = true;
    const Vec4 centre{circle.x, circle.y, circle.z, point.w};
    const Vec4 d = point - centre;
    // The distance includes height, so the circle acts as a sphere. With the centre at the origin
    // and radius 5, the point (6, 0, 8) is 10 away and moves to (3, 0, 4).
    if (Dot3(d, d) > circle.w * circle.w) {
        const Vec4 onCircle = centre + UnitOr(d, Vec4{}) * circle.w;
        *out = Vec4{onCircle.x, onCircle.y, onCircle.z, point.w};
        unchanged = false;
    }
    Vec4 nearest = *out;
    // The volume is tested with the point already pulled to the circle, and its nearest point has
    // the last word; the circle is not checked again.
    if (volume != nullptr && !Volume::Contains(volume, *out, HalfFactor, 0, &nearest)) {
        *out = Vec4{nearest.x, nearest.y, nearest.z, point.w};
        unchanged = false;
    }
    return unchanged;
}

bool ClampToCharacterArea(const void* ignored, const Character* character, const Vec4& point, Vec4* out) {
    // Returns before out is written, so the caller can't rely on out after this false.
    if (CoordinatorOf(character) == nullptr) return false;
    bool unchanged = ProjectToNavigation(ignored, NavigationQueryOf(character), point, out);
    // A character already outside its assigned area gets no area clamp; its point is only
    // projected and settled.
    if (!IsCharacterOutsideAssignedArea(character)) {
        AreaHandle handle;
        AreaAssignment::GetAreaOfActor(&handle, EntityOf(character));
        if (const Area* area = AreaPool::Get(GetAreaPool(), handle)) {
            const Vec4 projected = *out;
            // ClampToArea stands left of the && so that it runs even when the projection has
            // already changed the point; swapped, it would be skipped then.
            unchanged = ClampToArea(ignored, area, projected, out) && unchanged;
        }
    }
    const Vec4 clamped = *out;
    // Settling may still move the point, but that does not count in the return value.
    NavPoint::Settle(out, clamped, SettleTolerance);
    return unchanged;
}

Vec4* PredictLateralLead(const void* /*ignored*/, Vec4* out, const Character* pursuer,
                         const WorldEntity* target, float scale) {
    if (pursuer == nullptr) {
        *out = Vec4{};
        return out;
    }
    const Vec4 targetPosition = PositionOf(target);
    const Vec4 d = targetPosition - PositionOf(EntityOf(pursuer));
    Vec4 v;
    target->GetMotion(&v);
    const float dd = Dot3(d, d);
    // The part of the target's motion along the line to it, by projection. When both stand at
    // nearly the same spot the line has no direction; the whole motion then counts as along, which
    // leaves no lateral part and no lead.
    const Vec4 along = dd < LeadEpsilonSq ? v : d * (Dot3(d, v) / dd);
    NavLocation probe;
    target->GetProbeLocation(&probe);
    // Stays at this default if NavTryDistanceOf writes no distance.
    float travel = LeadDefaultDistance;
    NavTryDistanceOf(pursuer, probe.position, &travel);
    Vec4 pursuerMotion;
    EntityOf(pursuer)->GetMotion(&pursuerMotion);
    // The minimum speed keeps a standing pursuer from causing a division by zero.
    const float time = travel / std::max(LeadMinSpeed, std::sqrt(Dot3(pursuerMotion, pursuerMotion)));
    // With the pursuer at the origin, the target at (10, 0, 0) and motion (3, 0, 4), along is (3,
    // 0, 0) and lateral (0, 0, 4). A travel of 10 at speed 10 takes 1 second, so scale 1 gives
    // (10, 0, 4). A standing pursuer would need 10 seconds, capped to 2, which gives (10, 0, 8).
    const Vec4 lateral = v - along;
    const float lateralLength = std::sqrt(Dot3(lateral, lateral));
    const Vec4 lead =
        UnitOr(lateral, kLateralFallbackAxis) * (lateralLength * std::min(LeadMaxTime, time) * scale);
    *out = targetPosition + Vec4{lead.x, lead.y, lead.z, 0.0f};
    return out;
}

bool IsWedgeToEntityClear(const void* /*ignored*/, const Character* character, const WorldEntity* other) {
    if (character == nullptr || other == nullptr) return false;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return true;
    Transform world;
    Transform::GetWorld(&EntityOf(character)->transform, &world);
    const Vec4 position = world.position;
    const Vec4 f = Transform::Rotate(&world, kForwardAxis);
    const Vec4 t = PositionOf(other) - position;
    // The y component of the cross product tells on which side of the facing the other entity
    // lies, by its sign, and how far it is turned away, by its size. Facing (0, 0, 1) with t = (3,
    // 0, 4) gives 0.6.
    const float side = Cross3(f, UnitOr(Vec4{t.x, 0.0f, t.z, 0.0f}, Vec4{})).y;
    const float reachSq = Dot3(t, t);
    bool clear = true;
    WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default, [&](WorldEntity* e) {
        e->touched.store(1);
        if (e == EntityOf(character)) return true;
        const Vec4 p = PositionOf(e);
        const Vec4 toE = p - position;
        const float eSide = Cross3(f, UnitOr(Vec4{toE.x, 0.0f, toE.z, 0.0f}, Vec4{})).y;
        // To block, an entity must be in front, not beyond the other entity, within its distance,
        // on the same side and closer to the facing. Against the 0.6 above, one at (1, 0, 3) gives
        // about 0.32 and blocks, while one at (2, 0, 1) gives about 0.89 and does not. The last
        // comparison is strict, so the other entity never blocks itself.
        const bool blocks = Dot3(f, toE) >= 0.0f && Dot3(PositionOf(other) - p, t) >= 0.0f &&
                            Dot3(toE, toE) <= reachSq && eSide * side >= 0.0f &&
                            std::fabs(side) > std::fabs(eSide);
        if (blocks) clear = false;
        return clear;
    });
    return clear;
}

bool ClassifyListedPoints(const void* /*ignored*/, const Character* character, const ListReference* reference,
                          ListedPoint* out) {
    EntityHandle tracked;
    const ActorState* state = Entity::GetActorState(*TrackedHandleOf(character, &tracked));
    const auto* record = static_cast<const CharacterDataRecord*>(DataRecordOf(character));
    if (state == nullptr || record == nullptr) return false;
    const auto* list = static_cast<const ListedPointList*>(NameRegistry::Get(record->listKey));
    if (list == nullptr) return false;
    Vec4 contact;
    reference->GetContactPoint(&contact, ActorEntity::GetAgentHeight(EntityOf(character)));
    Vec4 end;
    ListReference::GetEndPoint(reference, &end);
    const Vec4 toTracked = state->locationTransform.position - contact;
    const float dy = toTracked.y;
    // Squared distance with height included, compared with squared limits: 2, 5 and 10 units for
    // kinds 0, 1 and 2.
    const float dd = Dot3(toTracked, toTracked);
    // Only a rise counts; a reference lower than its end point passes too.
    const bool level = (reference->transform.position - end).y <= ListMaxRise;
    bool chosen = false;
    for (int32_t i = 0; i < list->count; ++i) {
        const ListedPoint& entry = list->entries[i];
        // Stays false for a kind other than 0, 1 or 2, which keeps the index into out within its
        // three slots. A tracked entity 2 above the contact point and 3 across has dd 13 and takes
        // kind 1 alone; at dd 49 and dy 0 nothing is taken.
        bool takes = false;
        if (entry.kind == 0) takes = dy < ListKind0Height && dd < ListKind0DistanceSq;
        if (entry.kind == 1) takes = dy > ListKind1Height && dd < ListKind1DistanceSq && level;
        if (entry.kind == 2) takes = level && dd > ListKind2DistanceSq;
        if (!takes) continue;
        out[entry.kind] = entry;
        chosen = true;
    }
    return chosen;
}
