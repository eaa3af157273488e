/*
 * Finds the position a character should take around its goal and writes it, with clearance flags,
 * into the move context. SolveMovePosition picks an approach direction and a distance from the
 * character's bands, then gets a location from an interaction, from the stored wander angle, or
 * from a ray cast outward from the goal. Wander may replace that location and draws the angle and
 * time that later solves reuse through PlacementState. Finish runs last, because it derives the
 * point and the clearance rays from the final location. Rays go through CastRay, which handles
 * regions attached to a moving body.
 */
#include "world/tracker/move_solver.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_settings.h"
#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/render/view_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/placement_table.h"
#include "options/frame_state.h"
#include "world/attached_state.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/tracker/tracker_utilities.h"

namespace {

// Stands in for the view's forward when its horizontal part is zero, as with a view straight up or
// down, so that ViewScore still has a direction to compare with.
constexpr Vec4 kViewFallback{0.0f, 0.0f, 1.0f, 0.0f};

// A ray's outcome: its status, and where it ended as a location (when it gave an end node).
struct RayEnd {
    int32_t status;
    bool arrived;  // status 0 with an end region
    const NavPolygon* node;
    NavLocation location;
};

// Null means the region has no body, and CastRay then works on world coordinates as they are.
const Transform* FrameOf(const NavRegion* region) {
    return region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
}

// A ray on `region` from `from` along `vector` (world frame) starting at `node`.
RayEnd CastRay(const CharacterMoveContext* c, const NavRegion* region, const NavPolygon* node,
               const Vec4& from, const Vec4& vector, const Transform* frame) {
    NavRayRequest request;
    InitTrackerRay(&request, node, c->queryFilter, c->areaMask, NavRayTolerance);
    Vec4 start = from;
    Vec4 ray = vector;
    if (frame != nullptr) {
        start = Transform::InverseRotate(frame, from - frame->position);
        // Subtracting the frame's position and rotating may change w, so the caller's w is put
        // back.
        start.w = from.w;
        ray = Transform::InverseRotate(frame, vector);
    }
    request.start = start;
    request.ray = ray;
    // Braced initialisers are evaluated left to right, so the query runs before request.endNode is
    // read. Moving the node ahead of the status would read it too early.
    RayEnd end{RunSpatialQuery(region, &request), false, static_cast<const NavPolygon*>(request.endNode), {}};
    end.arrived = end.status == 0 && request.endRegion != nullptr;
    Vec4 world = request.endPoint;
    if (frame != nullptr) world = Transform::Rotate(frame, request.endPoint) + frame->position;
    NavLocation::FromNode(&end.location, end.node, Vec4{world.x, world.y, world.z, 1.0f});
    return end;
}

RayEnd RayOnRegion(const CharacterMoveContext* c, const NavRegion* region, const NavPolygon* node,
                   const Vec4& from, const Vec4& vector) {
    return CastRay(c, region, node, from, vector, FrameOf(region));
}

Vec4 PointOf(const NavLocation& location) {
    Vec4 scratch;
    return *NavLocation::GetWorldPoint(&location, &scratch);
}

Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// Gives the direction from the goal outward to the character's place. A chosen sector comes first,
// then the reverse of the pursuit's end direction, and last the reverse of the direction to the
// tracked entity, which keeps the character on its present side.
Vec4 ApproachDirection(CharacterTracker* tracker, const CharacterMoveContext* c) {
    const EntityHandle self = c->character->GetHandle();
    Vec4 d;
    if (ChooseSectorDirectionLocked(tracker, self, &d, nullptr)) return d;
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(c->character);
    Vec4 e;
    if (snapshot != nullptr && PursuitEndDirection(tracker, self, snapshot->pursuitTarget, &e))
        return Vec4{} - e;
    return Vec4{} - c->toTrackedUnit;
}

// The first band's middle blends in as the character comes round to its approach direction.
float BandDistance(const CharacterMoveContext* c, const Vec4& d, float midA, float mid) {
    if (!(midA > mid && mid > 0.0f) || (c->character->moveFlags & 0x08) == 0) return mid;
    Vec4 n = UnitOrZero(c->position - c->goalPoint);
    // A character standing on the goal has no direction from it; using d makes the angle zero
    // instead of undefined.
    if (Dot3(n, n) == 0.0f) n = d;
    // Rounding can push the dot product of two unit vectors slightly past 1, for which acos
    // returns NaN; the clamp prevents that.
    const float angle = std::acos(std::clamp(Dot3(n, d), -1.0f, 1.0f));
    const float w = RemapClamped(BlendAngleFrom, BlendAngleTo, 0.0f, BlendAngleWeight, angle) *
                    RemapClamped(mid, mid + BandMargin, 0.0f, 1.0f, c->character->trackedDistance);
    return (1.0f - w) * mid + w * midA;
}

// Replaces the goal's location, point, node and region together so they keep describing one place.
// If node or region is missing, the region is cleared, so a later test of goalRegion alone is
// enough.
bool SetGoal(CharacterMoveContext* c, const NavLocation& goal) {
    c->goalLocation = goal;
    c->goalPoint = PointOf(goal);
    c->goalNode = NavLocation::FindNode(&goal, 0);
    c->goalRegion = NavLocation::GetRegion(&goal);
    if (c->goalNode != nullptr && c->goalRegion != nullptr) return true;
    c->goalRegion = nullptr;
    return false;
}

// A ray that stops early still succeeds, as long as it has an end node and its end point lies in a
// region; arrival is not required.
bool RayAlongOffset(CharacterMoveContext* c, const Vec4& offset, NavLocation* end) {
    const RayEnd ray = RayOnRegion(c, c->goalRegion, c->goalNode, c->goalPoint, offset);
    if (ray.node == nullptr || NavRegion::FromPoint(ray.location.position) == nullptr) return false;
    *end = ray.location;
    return true;
}

bool ChooseAwayFromGoal(CharacterMoveContext* c, const Vec4& offset, float nearDistance) {
    NavLocation end;
    if (!RayAlongOffset(c, offset, &end)) return false;
    if (std::sqrt(DistanceSquared3(PointOf(end), c->goalPoint)) < nearDistance) {
        // An end inside the near distance, say 2.5 with a near distance of 4, means there is too
        // little room around this goal. The fallback goal then takes its place in the context for
        // the rest of the solve, and the second ray's length is not tested again.
        if (!SetGoal(c, c->character->fallbackGoalLocation)) return false;
        if (!RayAlongOffset(c, offset, &end)) return false;
    }
    c->resultLocation = end;
    return true;
}

// Accepts the stored angle only if two rays arrive: from the goal to the point at distance mid,
// and from the character to where the first one ended. The caller guarantees a placement state.
bool ChooseInBand(CharacterMoveContext* c, float mid) {
    const float angle = c->placementState->wanderAngle;
    const Vec4 candidate = c->goalPoint + Vec4{std::cos(angle), 0.0f, std::sin(angle), 0.0f} * mid;
    const NavPolygon* start = NavRegion::FindNearestNode(c->goalRegion, c->goalPoint);
    const RayEnd first = RayOnRegion(c, c->goalRegion, start, c->goalPoint, candidate - c->goalPoint);
    if (first.arrived) {
        const Vec4 reached = PointOf(first.location);
        const RayEnd second =
            RayOnRegion(c, c->probeRegion, c->probeNode, c->position, reached - c->position);
        if (second.arrived) {
            c->resultLocation = second.location;
            return true;
        }
    }
    // A negative time marks no pending wander, so the next solve will not take the in-band path
    // with this angle again.
    c->placementState->wanderTime = -1.0f;
    return false;
}

float ViewScore(const ViewFrame& view, const Vec4& forward, const Vec4& point) {
    return Dot3(UnitOrZero(Horizontal(point - view.position)), forward);
}

bool WanderBlocked(const Character* character, GameTime now) {
    // The kNeverTime test has to come before the subtraction, which has no meaning for that
    // marker.
    return character->wanderBlockTime != kNeverTime && now - character->wanderBlockTime < kWanderBlockWindow;
}

void Wander(CharacterMoveContext* c, const DistanceBand& s, float mid, bool inBandAtStep7) {
    PlacementState* state = c->placementState;
    const PlacementRecord* p = c->placement;
    const GameTime nowTime = NowOf(c->character);
    // GameTime carries 32 fraction bits, so 6442450944 becomes 1.5. The division is done in double
    // to keep precision before narrowing.
    const float now = static_cast<float>(static_cast<double>(nowTime) / 4294967296.0);
    const bool inside = s.nearDistance <= c->trackedDistance && c->trackedDistance <= s.farDistance;
    // Leaving the band cancels a pending wander, and no new one is drawn in the same step.
    if (!inside && state->wanderTime >= 0.0f && state->wanderTime - now < p->wanderPeriodMax) {
        state->wanderTime = -1.0f;
        return;
    }
    if (WanderBlocked(c->character, nowTime)) return;
    if (inBandAtStep7 && inside && ActorEntity::WanderVeto(c->character)) return;
    if (state->wanderTime > now || p->wanderArcMin <= 0.0f || p->wanderPeriodMin <= 0.0f) return;
    // The next time is set before the remaining exits, so an attempt that fails below waits a full
    // period instead of retrying at each solve.
    state->wanderTime = now + RandomRange(p->wanderPeriodMin, p->wanderPeriodMax);
    const Vec4 fromGoal = c->resultPoint - c->goalPoint;
    const float radius = std::sqrt(Dot3(fromGoal, fromGoal));
    if (radius <= 1.0f) return;
    const float heading = std::atan2(fromGoal.z, fromGoal.x);
    // An arc length divided by the radius gives an angle: an arc of 3 at radius 6 is 0.5 radians,
    // about 29 degrees. Outside the band the step is zero and the character keeps its heading.
    const float step = inside ? RandomRange(p->wanderArcMin, p->wanderArcMax) / radius : 0.0f;
    const float sign = (RandomUInt() & 1u) != 0 ? 1.0f : -1.0f;
    ViewFrame view;
    ViewService::GetViewFrame(ViewService::Get(), &view);
    Vec4 forward = UnitOrZero(Horizontal(view.forward));
    if (Dot3(forward, forward) == 0.0f) forward = kViewFallback;
    float theta = heading + sign * step;
    auto candidateAt = [&](float angle) {
        return c->goalPoint + Vec4{std::cos(angle), 0.0f, std::sin(angle), 0.0f} * mid;
    };
    const float score = ViewScore(view, forward, candidateAt(theta));
    if (score < WanderViewScore) {
        // The opposite turn is weighed only when the first scores low against the view, and it is
        // taken only if it scores better.
        const float other = heading - sign * step;
        if (ViewScore(view, forward, candidateAt(other)) > score) theta = other;
    }
    const NavPolygon* start = NavRegion::FindNearestNode(c->goalRegion, c->goalPoint);
    const RayEnd ray = RayOnRegion(c, c->goalRegion, start, c->goalPoint, candidateAt(theta) - c->goalPoint);
    // Leaves the location chosen before Wander in place, along with the old angle.
    if (!ray.arrived) return;
    c->resultLocation = ray.location;
    // Saved with x as cosine and z as sine, the same convention ChooseInBand uses to rebuild the
    // point.
    state->wanderAngle = theta;
}

void Finish(CharacterMoveContext* c) {
    // Wander changes the location without its point, so the point is worked out again here.
    c->resultPoint = PointOf(c->resultLocation);
    if (c->goalRegion != nullptr) {
        const RayEnd back =
            RayOnRegion(c, c->goalRegion, c->goalNode, c->goalPoint, c->position - c->goalPoint);
        c->goalClear = back.status == 0 ? 1 : 0;
    }
    // Must follow the update of resultPoint and the goal ray; resultOffset, used by the ray below,
    // is read after this call.
    FinishResult(c);
    if (c->probeRegion == nullptr) {
        c->resultClear = 0;
        return;
    }
    // Expressed in the frame of the character's own transform record.
    const RayEnd ahead = CastRay(c, c->probeRegion, c->probeNode, c->position, c->resultOffset, nullptr);
    c->resultClear = ahead.status == 0 ? 1 : 0;
}

// Carriers keep to the place they were given unless their moves say otherwise.
bool IsWanderExcluded(const Character* character) {
    return IsOfClass(character->typeRecord, CharacterVariantB::Descriptor());
}

}  // namespace

bool SolveMovePosition(CharacterTracker* tracker, CharacterMoveContext* c) {
    // Both results are reset first, so a false return before a location is chosen leaves none from
    // an earlier solve.
    c->resultPoint = kOriginPoint;
    c->resultLocation = NavLocation{};
    if (c->goalRegion == nullptr) return false;
    const Vec4 d = ApproachDirection(tracker, c);
    DistanceBand a;
    GetCharacterDistanceBandA(tracker, &a, c->character);
    DistanceBand s;
    GetCharacterDistanceBand(tracker, &s, c->character);
    const float midA = (a.nearDistance + a.farDistance) * HalfFactor;
    const float mid = (s.nearDistance + s.farDistance) * HalfFactor;
    const float r = BandDistance(c, d, midA, mid);
    const Vec4 offset = d * r;
    c->offsetValid = 1;
    PlacementState* state = c->placementState;
    bool allowWander = true;
    if (IsWanderExcluded(c->character) && (c->character->moveFlags & 0x08) == 0) {
        allowWander = false;
        // Cancelling the time here also makes inBand false below, so an excluded character does
        // not follow an old wander angle.
        if (state != nullptr) state->wanderTime = -1.0f;
    }
    const bool inBand = state != nullptr && state->wanderTime >= 0.0f &&
                        s.nearDistance < c->trackedDistance && c->trackedDistance < s.farDistance;
    c->inBand = inBand ? 1 : 0;

    if (c->hasInteraction != 0 && !InteractionRecord::IsValid(&c->interaction)) {
        c->resultLocation = c->interactionLocation;
    } else if (inBand) {
        if (!ChooseInBand(c, mid)) return false;
    } else if (!ChooseAwayFromGoal(c, offset, s.nearDistance)) {
        return false;
    }

    c->resultPoint = PointOf(c->resultLocation);
    const PlacementRecord* p = c->placement;
    const bool itemRaised = c->trackedItem != nullptr && HeldItem::IsActive(c->trackedItem);
    // In band mode 1 with no raised item, a result that would lead away from the goal is dropped,
    // and the character's own probe location is used so that it stays put.
    if (p != nullptr && !itemRaised && p->enabled != 0 && p->bandMode == 1 &&
        Dot3(c->resultPoint - c->position, c->toGoal) < 0.0f) {
        c->resultLocation = c->probeLocation;
        c->offsetValid = 0;
        c->resultPoint = PointOf(c->resultLocation);
    }
    bool flag = false;
    const bool navOk = Character::NavTestPointFlag(c->character, c->resultLocation, &flag) && flag;
    // Wandering is considered only if the navigation test did not both succeed and set its flag;
    // band mode 1 and excluded characters are left out.
    if (state != nullptr && p != nullptr && p->bandMode != 1 && !navOk && allowWander)
        Wander(c, s, mid, inBand);
    Finish(c);
    return true;
}
