/*
 * Evaluates one pursuer and target pair and answers questions about finished evaluations.
 * ComputePursuit tries the straight line with rays, searches a navigation path, compares the two
 * and writes distances, flags and a follow point into the record's own result, without taking the
 * pursuit lock. The query functions do not look at that record: they go through ReadNewest, which
 * searches the tracker's result ring under the shared lock. The cost and filter functions are
 * callbacks that decide which steps are dear and which obstacles stop a ray.
 */
#include "world/tracker/pursuit_job.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_flags.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_type_ref.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/path_service.h"
#include "engine/navigation/query_filter.h"
#include "engine/world/entity_queries.h"
#include "engine/world/vector_math.h"
#include "world/attached_state.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/tracker_queries.h"

namespace {

// The point moved into the space of the region's transform.
Vec4 ToRegionSpace(const Transform* region, const Vec4& point) {
    // Without a transform the point stays as it is. The translation comes off before the inverse
    // rotation, as the reverse order would give another point.
    if (region == nullptr) return point;
    Vec4 local = Transform::InverseRotate(region, point - region->position);
    local.w = point.w;
    return local;
}

// Projects p on the segment and clamps to its ends: for a = (0,0,0), b = (4,0,0), p = (6,0,0), t
// is 24 / 16 = 1.5, cut to 1, and the distance is 2. A segment of zero length keeps t at 0 and
// measures from a, which avoids dividing by zero.
float SegmentToPointDistance(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 v = b - a;
    const float vv = Dot3(v, v);
    const float t = vv > 0.0f ? std::clamp(Dot3(p - a, v) / vv, 0.0f, 1.0f) : 0.0f;
    return std::sqrt(DistanceSquared3(a + v * t, p));
}

const Transform* FrameOf(const NavRegion* region) {
    return region != nullptr && region->body != nullptr ? &region->body->frame : nullptr;
}

// Only the low 16 bits decide, so both -1 and 0x1ffff mean no agent.
bool HasAgent(int32_t agentId) {
    return static_cast<int16_t>(agentId & 0xffff) != -1;
}

// The two direct rays toward the goal: the first with the target's filter, the second (only
// when the first is stopped) with the pursuer's own.
void CastDirectRays(const Character* pursuer, const PursuitRecord* record, const NavPolygon* node,
                    const NavRegion* region, const Vec4& from, const Vec4& goal, bool noMask,
                    bool* targetClear, bool* anyClear) {
    // The ray ends short of the goal by the radius plus 0.5: with radius 0.4 and a goal 10 away it
    // is 9.1 long. A goal nearer than that margin gives length 0 rather than a negative one.
    const float radius = NavAgent::GetRadius(EntityOf(pursuer));
    const float length =
        std::max(0.0f, std::sqrt(DistanceSquared3(goal, from)) - (radius + PursuitRadiusMargin));
    Vec4 ray;
    ClampVectorLength(&ray, goal - from, Vec4{}, length);
    const Transform* frame = FrameOf(region);
    NavRayRequest request;
    NavRayRequest::Init(&request);
    request.startNode = reinterpret_cast<uintptr_t>(node);
    NavAgent::GetQueryFilter(&request.queryFilter, NavAgentSettingsOf(pursuer), &PursuitRayBlocksButOwner, 1,
                             record->target);
    request.flags[0] = 1;
    request.flags[1] = 0;
    request.flags[2] = 1;
    request.flags[3] = 0;
    request.areaMask = noMask ? 0 : GetTimedValue16(NavAgentSettingsOf(pursuer));
    request.start = ToRegionSpace(frame, from);
    // The ray is an offset, so it is only rotated into the frame, while the start point is also
    // translated.
    request.ray = frame != nullptr ? Transform::InverseRotate(frame, ray) : ray;
    request.reach = radius + PursuitReachMargin;
    request.tolerance = NavRayTolerance;
    request.index = -1;
    if (RunSpatialQuery(region, &request) == NavRayQueries::kReached) {
        *targetClear = true;
        *anyClear = true;
        return;
    }
    // Only the filter changes for the second try, so success here means the same line is open once
    // characters are let through; targetClear stays false.
    NavAgent::GetQueryFilter(&request.queryFilter, NavAgentSettingsOf(pursuer), &PursuitRayBlocksLevelOnly, 1,
                             record->pursuer);
    if (RunSpatialQuery(region, &request) == NavRayQueries::kReached) *anyClear = true;
}

// The path from the pursuer's agent to the goal, or, for a pursuer without an agent, from the
// target's agent to where the pursuer stands, turned round.
void SearchPath(int32_t pursuerAgent, int32_t targetAgent, const PathRequest* request,
                const NavLocation& goal, const NavLocation& pursuerLocation, PathObject* path) {
    // At least one of the two agents must exist, which ComputePursuit checks before calling. In
    // the reversed case the goal is not used: the path starts at the target's agent, so after the
    // turn it ends there.
    PathService* service = PathService::Get();
    if (HasAgent(pursuerAgent)) {
        PathService::FindPath(service, pursuerAgent, request, goal, path);
        return;
    }
    PathService::FindPath(service, targetAgent, request, pursuerLocation, path);
    PathObject::Reverse(path);
}

template <typename Read>
bool ReadNewest(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                Read&& read) {
    if (GetAttachedSnapshot(pursuer) == nullptr) return false;
    // The callback runs with the lock held because found points into the ring, so it has to copy
    // what it needs. Only the pair's newest entry is offered: if read turns it down the answer is
    // false, and older entries are not tried.
    tracker->pursuitLock.LockShared();
    const PursuitResult* found = ResultRing<PursuitResult>::FindNewest(
        &tracker->pursuitResults,
        [&](const PursuitResult& result) { return result.pursuer == pursuer && result.target == target; });
    const bool answered = found != nullptr && read(*found);
    tracker->pursuitLock.UnlockShared();
    return answered;
}

EntityHandle SnapshotTarget(const EntityHandle& pursuer) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(pursuer);
    return snapshot != nullptr ? snapshot->pursuitTarget : EntityHandle{};
}

}  // namespace

float PursuitPathCost(const void* context, const void* region, const void* /*ignored*/, const Vec4* from,
                      const Vec4* to) {
    const float length = std::sqrt(DistanceSquared3(*from, *to));
    const auto* avoid = static_cast<const PursuitPathContext*>(context);
    if (avoid == nullptr || (avoid->flags & 0x2) == 0) return length;
    const auto* space = static_cast<const Transform*>(region);
    const Vec4 a = ToRegionSpace(space, *from);
    const Vec4 b = ToRegionSpace(space, *to);
    // Flags 0x0e, for example, has bit 1 set and 0x0e >> 2 = 3 volumes. The cap is needed because
    // six bits can say up to 63 while the array holds 16.
    const int32_t count = std::min<int32_t>(avoid->flags >> 2, PursuitPathContext::kMaxVolumes);
    for (int32_t i = 0; i < count; ++i) {
        const AvoidVolume& volume = avoid->volumes[i];
        // Measured to the sphere's surface: a radius of 2 with its centre 2.4 from the step leaves
        // 0.4, so the step costs 10 more. Returning at the first hit keeps overlapping volumes
        // from adding up.
        if (SegmentToPointDistance(a, b, volume.centre) - volume.radius <= AvoidVolumeDistance) {
            return length + AvoidVolumePenalty;
        }
    }
    return length;
}

float PursuitPathStepCost(const void* context, const void* region, const Vec4* from, const Vec4* to) {
    return PursuitPathCost(context, region, nullptr, from, to);
}

bool PursuitRayBlocksButOwner(const EntityHandle& owner, const WorldEntity* obstacle) {
    return obstacle == nullptr || obstacle->GetHandle() != owner;
}

bool PursuitRayBlocksLevelOnly(const EntityHandle& owner, const WorldEntity* obstacle) {
    if (obstacle == nullptr) return true;
    return obstacle->GetHandle() != owner && CastToCharacter(const_cast<WorldEntity*>(obstacle)) == nullptr;
}

void RunPursuitJob(uint64_t record) {
    // The argument is a bare address, so the record has to stay alive and in place until the job
    // has run.
    auto* pursuit = reinterpret_cast<PursuitRecord*>(static_cast<uintptr_t>(record));
    ComputePursuit(pursuit->owner, pursuit);
}

void ComputePursuit(CharacterTracker* /*tracker*/, PursuitRecord* record) {
    PursuitResult& result = record->result;
    // Cleared before anything can fail, so the early returns below leave the result marked as not
    // computed, even though it already names the pair and may hold older values elsewhere.
    result.flags = static_cast<uint8_t>(result.flags & ~PursuitResult::kComputedFlag);
    result.pursuer = record->pursuer;
    result.target = record->target;

    Character* pursuer = CastToCharacter(record->pursuer.Resolve());
    WorldEntity* target = record->target.Resolve();
    if (pursuer == nullptr || target == nullptr) return;
    const AttachedStateB* targetState = GetAttachedStateB(target);
    if (targetState == nullptr) return;
    const NavLocation targetLocation = targetState->location;
    int32_t targetAgent = -1;
    if (const WorldEntity* actor = Entity::AsActor(target)) actor->GetNavAgentId(&targetAgent);
    const CharacterProfileRecord* profile = CharacterTypeRef::GetRecord(TypeRefOf(pursuer));
    const bool noMask = profile != nullptr && profile->flagA != 0;

    static ProfileRecord scope{"pursuit job"};
    // Every return after this point has to end the scope as well.
    const uint64_t scopeStart = ProfileScope::Begin(&scope);
    NavLocation probe;
    EntityOf(pursuer)->GetProbeLocation(&probe);
    Vec4 scratch;
    // Each point is copied out at once, since the two calls share one scratch vector.
    const Vec4 from = *NavLocation::GetWorldPoint(&probe, &scratch);
    const Vec4 goal = *NavLocation::GetWorldPoint(&record->goal, &scratch);
    const NavPolygon* node = NavLocation::FindNode(&probe, 0);
    const NavRegion* region = NavLocation::GetRegion(&probe);
    bool targetClear = false;
    bool anyClear = false;
    if (node != nullptr)
        CastDirectRays(pursuer, record, node, region, from, goal, noMask, &targetClear, &anyClear);

    PathRequest request;
    request.requestClass = GetPathRequestClass();
    int32_t pursuerAgent = -1;
    EntityOf(pursuer)->GetNavAgentId(&pursuerAgent);
    if (!HasAgent(pursuerAgent) && !HasAgent(targetAgent)) return ProfileScope::End(&scope, scopeStart);
    PathObject& path = result.path;
    SearchPath(pursuerAgent, targetAgent, &request, record->goal, probe, &path);
    const bool produced = (path.flags & PathService::kProduced) != 0;
    const bool shortOfGoal = (path.flags & PathService::kShortOfGoal) != 0;
    // A complete path shorter than 6 is searched again in the extended mode, into the same path
    // object. Its flags may change, so the code below reads path.flags afresh instead of using
    // produced and shortOfGoal.
    if (!shortOfGoal && produced && path.length < PursuitShortPathLength) {
        request.mode = 1;
        request.extend = 1;
        request.search.searchLength = PursuitShortPathLength;
        SearchPath(pursuerAgent, targetAgent, &request, record->goal, probe, &path);
    }

    // A pursuer without an agent is not tested and counts as able to reach the target.
    const bool reachable = !HasAgent(pursuerAgent) || NavTestPointOf(pursuer, targetLocation.position, 0);
    // The path service keeps its points in the world's frame: the first is where the path starts.
    const bool hasPath = (path.flags & PathService::kProduced) != 0 && path.count > 0;
    const float toStart = hasPath ? std::sqrt(DistanceSquared3(from, path.points[0])) : 0.0f;
    Transform world;
    Transform::GetWorld(&EntityOf(pursuer)->transform, &world);
    const float straight = std::sqrt(DistanceSquared3(goal, world.position));
    result.straightDistance = straight;
    result.startOffset = toStart + PursuitRadiusMargin;

    // Bits outside kJobFlags survive; the job's own are rebuilt from nothing. With
    // kNoPathFollowing they all stay clear, yet the path and both distances are filled and the
    // result still counts as computed.
    uint8_t flags = static_cast<uint8_t>(result.flags & ~PursuitResult::kJobFlags);
    result.followPoint = Vec4{};
    if ((MoveFlagsOf(pursuer) & kNoPathFollowing) == 0) {
        if (targetClear) flags |= PursuitResult::kTargetRayClear;
        if (anyClear) flags |= PursuitResult::kAnyRayClear;
        const bool complete = (path.flags & PathService::kShortOfGoal) == 0 && hasPath;
        // Allows a detour up to the start offset: when the path starts at the pursuer that is 0.5,
        // so length 10.4 against a straight 10 passes and 12 does not. An incomplete path never
        // passes, but a clear ray can still earn the flag.
        const bool straightEnough = complete && result.startOffset >= path.length - straight;
        if (reachable && (anyClear || straightEnough)) flags |= PursuitResult::kNearlyStraight;
        const bool follows =
            (flags & PursuitResult::kNearlyStraight) != 0 ||
            (reachable &&
             PathObject::FindFollowPoint(record->pursuer, &path, &result.followPoint, result.startOffset));
        if (follows) flags |= PursuitResult::kHasFollowPoint;
    }
    result.flags = static_cast<uint8_t>(flags | PursuitResult::kComputedFlag);
    ProfileScope::End(&scope, scopeStart);
}

bool FindPursuitResult(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                       PursuitResult* out) {
    return ReadNewest(tracker, pursuer, target, [out](const PursuitResult& found) {
        // A null out turns the call into a test for whether a result exists.
        if (out != nullptr) *out = found;
        return true;
    });
}

bool FindPursuitResultForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer,
                                  PursuitResult* out) {
    return FindPursuitResult(tracker, pursuer, SnapshotTarget(pursuer), out);
}

bool PursuitEndDirection(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                         Vec4* out) {
    return ReadNewest(tracker, pursuer, target, [out](const PursuitResult& found) {
        const PathObject& path = found.path;
        // The cap keeps the last index inside the point array. A path ending in (3,0,0), (3,0,4)
        // gives the direction (0,0,1).
        const int32_t count = std::min(path.count, PathObject::kPointCapacity);
        if ((path.flags & PathService::kProduced) == 0 || count < 2) return false;
        // World points: the direction needs no frame of the pursuer's.
        const Vec4 d = path.points[count - 1] - path.points[count - 2];
        const float lengthSq = Dot3(d, d);
        const Vec4 unit = lengthSq < DirectionEpsilonSq ? Vec4{} : d * (1.0f / std::sqrt(lengthSq));
        if (out != nullptr) *out = Vec4{unit.x, unit.y, unit.z, 0.0f};
        return true;
    });
}

bool PursuitEndDirectionForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer, Vec4* out) {
    return PursuitEndDirection(tracker, pursuer, SnapshotTarget(pursuer), out);
}

bool PursuitFollowPoint(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                        Vec4* out) {
    return ReadNewest(tracker, pursuer, target, [out](const PursuitResult& found) {
        // The flag decides, not the point's value: the job zeroes followPoint before it looks for
        // one.
        if ((found.flags & PursuitResult::kHasFollowPoint) == 0) return false;
        if (out != nullptr) *out = found.followPoint;
        return true;
    });
}

bool PursuitFollowPointForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer, Vec4* out) {
    // GetAttachedSnapshot already asks for a valid snapshot.
    return PursuitFollowPoint(tracker, pursuer, SnapshotTarget(pursuer), out);
}
