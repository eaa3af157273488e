/*
 * Works out where pooled characters should move next and stores the answer on them as move
 * requests. One pass, run on the calling thread, starts, turns or ends side steps by changing
 * steerFlags and steerDirection. The other splits the pool into jobs of up to four handles and
 * waits for them. A job builds a CharacterMoveContext per character and takes the first branch
 * that fits: leave or repeat the current request, hold a point, keep a distance, solve a position,
 * or steer by a short ray. The branches pass their results through that context, so location,
 * speed class and hurry must be in place before RequestToward copies them.
 */
#include "world/tracker/move_requests.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/actors/actor_entity.h"
#include "engine/actors/held_item.h"
#include "engine/actors/steering_object.h"
#include "engine/core/services.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "engine/world/placement_table.h"
#include "engine/world/vector_math.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/move_solver.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/reachable_location.h"
#include "world/tracker/target_group_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/tracker/tracker_utilities.h"
#include "world/world_entity_manager.h"

// Zero by default. A nonzero value sends group-target characters through SolveAndStore even when
// they have a steering record, and lets ApplyPlacementOverride change requests.
uint8_t PlacementOverrideSwitch = 0;

namespace {

// The batches' queue band.
constexpr uint8_t kBatchQueue = 3;
constexpr uint32_t kItemSpecial = 0x2 | 0x1000 | 0x10;  // descriptor flags bits 1, 12 and 4
constexpr uint32_t kItemLeansAim = 0x400;               // descriptor flags bit 10
constexpr uint8_t kKeepsAroundKind = 23;
constexpr int32_t kKeepsAroundBandMode = 3;
constexpr uint64_t kEngageKey = 0x685cb05372a4a120;
constexpr uint64_t kEngageAllowKey = 0xbeba0bd0cbfa9676;
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// The point is copied out by value, so the result stays valid after scratch goes out of scope,
// wherever the returned pointer leads.
Vec4 PointOf(const NavLocation& location) {
    Vec4 scratch;
    return *NavLocation::GetWorldPoint(&location, &scratch);
}

// A null item and an item without a descriptor both give 0, so callers can mask the result
// directly and read it as "flag not set".
uint32_t DescriptorFlags(const HeldItem* item) {
    const HeldItemDefinition* descriptor = item != nullptr ? HeldItem::GetDescriptor(item) : nullptr;
    return descriptor != nullptr ? descriptor->flags : 0;
}

const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<const HeldItem*>(entity->GetHeldItem()) : nullptr;
}

WorldEntityManager* TrackedWorld() {
    return static_cast<WorldEntityManager*>(ServiceLocator::Get(kWorldEntityManagerServiceId));
}

// Requests are stored from several batch jobs that share one tracker, so the counter is atomic.
// Relaxed order is enough because nothing else is published through it.
void Store(Character* character, MoveRequest request, CharacterTracker* tracker) {
    Character::SetMoveRequest(character, request);
    __atomic_fetch_add(&tracker->groupStats.requestsStored, 1, __ATOMIC_RELAXED);
}

// ---- side steps ----

// A pursuit's arrival direction, for every character with a snapshot whose pursuit ended in one.
struct Arrival {
    EntityHandle character;
    Vec4 direction;
};

// The vector in out is meaningful only when this returns true; DecideSideStep resets its copy to
// zero otherwise.
bool SnapshotEndDirection(CharacterTracker* tracker, const Character* c, Vec4* out) {
    const CharacterSnapshot* snapshot = GetAttachedSnapshot(c);
    return snapshot != nullptr && PursuitEndDirection(tracker, c->GetHandle(), snapshot->pursuitTarget, out);
}

// Fails closed: without a placement record, or without an enabled hold record for its key, there
// is no side step. A missing CharacterComponent4, by contrast, does not stop one.
bool SideStepsAllowed(const Character* c) {
    const PlacementRecord* placement = Character::GetIndexedRecord(c);
    if (placement == nullptr) return false;
    const HoldRecord* hold = PlacementTable::FindHoldRecord(placement->holdKey);
    if (hold == nullptr || hold->enable == 0) return false;
    const CharacterComponent4* slot = CharacterComponent4::Of(c);
    return slot == nullptr || !CharacterComponent4::IsBlocking(slot);
}

// Tests the sector that the present steerDirection falls in. Without a group result for the target
// there is nothing to measure against, and the sector counts as clear.
bool SectorClearsBand(CharacterTracker* tracker, const Character* c, const WorldEntity* t) {
    const TargetGroupResult* group = FindGroupResult(tracker, t->GetHandle());
    if (group == nullptr) return true;
    DistanceBand band;
    GetCharacterDistanceBand(tracker, &band, c);
    const int32_t s = SectorIndexRounded(c->steerDirection);
    // With a near distance of 4.0 and the margin of 0.5, a clearance of 3.5 passes and 3.4 fails.
    return group->sectors[s].clearance >= band.nearDistance - SideStepBandMargin;
}

// Flag and direction are reset together, so an inactive side step leaves no old direction behind.
void ClearSideStep(Character* c) {
    c->steerFlags = static_cast<uint8_t>(c->steerFlags & ~Character::kSideStepActive);
    c->steerDirection = Vec4{};
}

// When no sector can be chosen the previous direction stays, so an active side step goes on as it
// was rather than stopping.
void RefreshSideStep(CharacterTracker* tracker, Character* c) {
    Vec4 out;
    if (ChooseSectorDirection(tracker, c->GetHandle(), &out, nullptr)) c->steerDirection = out;
}

// Moves one character's side step between inactive and active. An inactive one starts when it is
// allowed and an arrival direction is known; an active one is turned while it stays allowed and
// cleared once it is not. If the first check fails, both flag and direction are left untouched.
void DecideSideStep(CharacterTracker* tracker, Character* c, const Arrival* arrivals, uint32_t arrivalCount) {
    EntityHandle trackedHandle;
    Character::GetTrackedHandle(c, &trackedHandle);
    WorldEntity* t = trackedHandle.Resolve();
    if (!c->IsReadyForGroup() || t == nullptr || GetAttachedStateB(t) == nullptr || !IsGroupTarget(t)) return;
    const bool special = (DescriptorFlags(HeldItemOf(Entity::AsActor(t))) & kItemSpecial) != 0;
    Vec4 f{};
    const bool haveF = SnapshotEndDirection(tracker, c, &f);
    // A zero vector gives a dot product of 0 with every arrival, below SideStepAlignCos, so a
    // character without an arrival direction is not held back by the others.
    if (!haveF) f = Vec4{};
    bool allowed = SideStepsAllowed(c) && SectorClearsBand(tracker, c, t);
    const EntityHandle self = c->GetHandle();
    for (uint32_t i = 0; i < arrivalCount && allowed; ++i) {
        // The list also holds this character's own arrival. Compared with itself, a unit direction
        // gives 1.0 and would rule out the side step.
        if (arrivals[i].character == self) continue;
        // For unit directions a cosine of 0.9 is about 26 degrees, so another pursuit ending
        // within that angle of this one blocks the side step.
        if (Dot3(f, arrivals[i].direction) >= SideStepAlignCos) allowed = false;
    }
    const bool active = (c->steerFlags & Character::kSideStepActive) != 0;
    if (!active) {
        if (!allowed || !haveF) return;
        c->steerFlags |= Character::kSideStepActive;
        // The step starts straight against the arrival direction: an arrival along (0, 0, 1) gives
        // a steerDirection of (0, 0, -1).
        c->steerDirection = Vec4{} - f;
        __atomic_fetch_add(&tracker->groupStats.sideStepsStarted, 1, __ATOMIC_RELAXED);
        return;
    }
    const PlacementRecord* placement = Character::GetIndexedRecord(c);
    if (placement != nullptr && placement->freePlacement == 0 && !special && allowed) {
        // Not null here, because the check at the top of the function already returned for a
        // target without this state.
        const AttachedStateB* state = GetAttachedStateB(t);
        // A positive dot product means the side step now leads toward the target's attached
        // position, so it ends instead of being turned to a new sector.
        if (Dot3(c->steerDirection, state->location.position - PositionOf(c)) > 0.0f) return ClearSideStep(c);
        return RefreshSideStep(tracker, c);
    }
    if (allowed) return RefreshSideStep(tracker, c);
    ClearSideStep(c);
}

// ---- the batch steering ----

bool BusyWithTarget(const Character* c) {
    const auto* target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    return target != nullptr && target->stateWord == 1;
}

// Excluded classes are steered whatever their state. Others must be busy or have a marked target,
// and in addition either have status flag 3 set or have no steering object.
bool IsSteered(const Character* c, const CharacterMoveContext* context) {
    if (IsMoveExcludedClass(c)) return true;
    return (Character::IsStatusFlag3Set(c) || context->steeringObject == nullptr) &&
           Character::IsBusyOrTargetMarked(c);
}

// Copies speed class from the argument but hurry from the context, so UpdateHurry has to run
// before this where the caller uses it. The value of -1.0 stays unless ApplyPlacementOverride
// replaces it.
MoveRequest RequestToward(const CharacterMoveContext* context, const NavLocation& target,
                          const NavLocation& approach, const Vec4& direction, int32_t speedClass,
                          uint32_t line) {
    MoveRequest request = MakeMoveRequest(line);
    request.active = 1;
    request.target = target;
    request.approach = approach;
    request.direction = direction;
    request.speedClass = speedClass;
    request.hurry = context->hurry;
    request.value = -1.0f;
    return request;
}

// A character without steering record: toward its solved place, or nothing when it cannot
// reach the tracked entity.
void SolveAndStore(CharacterTracker* tracker, CharacterMoveContext* context) {
    Character* c = context->character;
    // Stored first so that the early returns below leave this cleared request on the character and
    // not the one from the previous update.
    Store(c, MakeMoveRequest(kClearedRequestLine), tracker);
    if (c->IsOutOfAction()) return;
    NavLocation resolved;
    // Bit 0x02 of moveFlags skips the reachability query altogether. The short circuit then leaves
    // resolved unfilled, which is harmless because it is not read afterwards.
    const bool reachable =
        (c->moveFlags & 0x02) != 0 ||
        ResolveReachableLocation(tracker, c, context->trackedLocation, &resolved, nullptr,
                                 context->hasInteraction != 0 ? &context->interaction : nullptr, nullptr);
    // Replaces the cleared request with one tagged differently, so the stored source line tells
    // "unreachable" from "no solution".
    if (!reachable) return Store(c, MakeMoveRequest(kUnreachableRequestLine), tracker);
    if (context->probeRegion == nullptr || !SolveMovePosition(tracker, context)) return;
    // Comes after the solver and before the request is built, since RequestToward takes the speed
    // class out of the context.
    ChooseSpeedClass(tracker, context);
    MoveRequest request = RequestToward(context, context->resultLocation, context->resultLocation,
                                        context->resultDirection, context->speedClass, kSolvedRequestLine);
    ApplyPlacementOverride(tracker, context, &request, context->resultLocation);
    Store(c, request, tracker);
}

// A character whose steering record leans its probe: a short ray ahead, then toward its goal.
void SteerAndStore(CharacterTracker* tracker, CharacterMoveContext* context, const SteeringRecord* record) {
    Character* c = context->character;
    Vec4 lean{};
    // The probe leans only for an item with descriptor bit 10, while the character faces its
    // tracked entity and the record's value is positive. Otherwise lean stays zero and the ray
    // runs straight ahead.
    const bool leans = (DescriptorFlags(context->trackedItem) & kItemLeansAim) != 0 &&
                       Dot3(context->facing, context->toTrackedUnit) > 0.0f &&
                       HalfToFloat(record->value) > 0.0f;
    if (leans) {
        Vec4 u;
        context->tracked->GetOffsetVector(&u, Vec4{});  // the lean fits no body of its own
        // Subtracting the part along the facing leaves the sideways part. With facing (0, 0, 1)
        // and u (3, 0, 4) the remainder is (3, 0, 0), which becomes (1, 0, 0) and is scaled by
        // SteerSideOffset. An offset parallel to the facing gives no lean.
        lean = UnitOrZero(u - context->facing * Dot3(u, context->facing)) * SteerSideOffset;
    }
    NavLocation probe;
    c->GetProbeLocation(&probe);
    const NavPolygon* node = NavLocation::FindBaseNode(&probe);
    const NavRegion* region = node != nullptr ? NavRegion::FromPoint(probe.position) : nullptr;
    // Nothing is stored on this path, so the character keeps the request it already has.
    if (region == nullptr || NavRegion::FromId(region->id) == nullptr) return;
    NavRayRequest request;
    InitTrackerRay(&request, node, context->queryFilter, context->areaMask, SteerProbeTolerance);
    request.start = probe.position;
    // Two units ahead plus at most one to the side, so a leaning probe points about 27 degrees off
    // the facing.
    request.ray = context->facing * SteerProbeLength + lean;
    RunSpatialQuery(region, &request);
    NavLocation end;
    NavLocation::FromNode(&end, static_cast<const NavPolygon*>(request.endNode), request.endPoint);
    // Runs from the probe's end to the goal, not from the character, because the request sends the
    // character to that end first and carries the goal as its approach.
    const Vec4 direction = UnitOrZero(PointOf(c->goalLocation) - PointOf(end));
    UpdateHurry(tracker, context);
    const int32_t gait = ActorEntity::GetGait(c);
    // Gaits below 3 serve directly as the speed class; 3 and above fall back to class 0.
    Store(c,
          RequestToward(context, end, c->goalLocation, direction, gait < 3 ? gait : 0, kSteeredRequestLine),
          tracker);
}

// Asks for alignment - 1 spare bytes so that an aligned start fits wherever the raw block begins.
// For size 256 and alignment 64 that is 319 bytes: a block at 0x1010 is moved up 48 bytes to
// 0x1040.
void* AlignedTemp(size_t size, size_t alignment) {
    void* raw = TempAlloc(size + alignment - 1);
    if (raw == nullptr) return nullptr;
    size_t space = size + alignment - 1;
    return std::align(alignment, size, raw, space);
}

// The keep-distance probe from the goal along `direction` for `d`: how far it got.
float ProbeFrom(const CharacterMoveContext* context, const NavRegion* region, const Vec4& goal,
                const Vec4& direction, float d, NavLocation* end) {
    NavRayRequest request;
    InitTrackerRay(&request, NavMesh::FindPolygon(goal), context->queryFilter, context->areaMask,
                   NavRayTolerance);
    // A region on a body is queried in that body's frame. The start takes position and rotation
    // into account, the ray below rotation only, since it is a direction.
    request.start = NavRegions::ToBodyFrame(region->body, goal);
    request.ray = region->body != nullptr ? Transform::InverseRotate(&region->body->frame, direction * d)
                                          : direction * d;
    RunSpatialQuery(region, &request);
    // The end point comes back in the same frame as the query and must return to world space
    // before it is compared with goal.
    Vec4 world = request.endPoint;
    if (region->body != nullptr)
        world = Transform::Rotate(&region->body->frame, world) + region->body->frame.position;
    NavLocation::FromNode(end, static_cast<const NavPolygon*>(request.endNode),
                          Vec4{world.x, world.y, world.z, 1.0f});
    return std::sqrt(DistanceSquared3(world, goal));
}

}  // namespace

void CharacterTracker::UpdateSideSteps(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    // Held in shared mode over both walks and released after the second, so the arrival list and
    // the decisions made from it fall under one hold.
    tracker->groupLock.LockShared();
    static ZoneRecord zone{"side steps", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // Every arrival once, so that each character compares against a list, not another walk.
    const auto capacity = static_cast<uint32_t>(manager->entityPool.inUse);
    // The extra element keeps the request from being zero bytes when the pool is empty. If the
    // allocation fails, arrivalCount stays 0 and the side steps are still decided, just without
    // the comparison between pursuits.
    auto* arrivals = static_cast<Arrival*>(TempAlloc(sizeof(Arrival) * (capacity + 1)));
    uint32_t arrivalCount = 0;
    if (arrivals != nullptr) {
        WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default, [&](WorldEntity* e) {
            const Character* c = Character::Cast(e);
            Vec4 f;
            if (c != nullptr && arrivalCount < capacity && SnapshotEndDirection(tracker, c, &f))
                arrivals[arrivalCount++] = {c->GetHandle(), f};
            return true;
        });
    }
    // Needs the complete list: deciding during the first walk would make a character's result
    // depend on its place in the pool.
    WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default, [&](WorldEntity* e) {
        e->touched.store(1);
        if (Character* c = Character::Cast(e)) DecideSideStep(tracker, c, arrivals, arrivalCount);
        return true;
    });
    ZoneScope::End(&scope);
    tracker->groupLock.UnlockShared();
}

void CharacterTracker::UpdateMoveRequests(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    static ZoneRecord zone{"move request batches", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // The accepting callback makes this walk a plain count, from which the arrays below are sized.
    const uint32_t n = WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default,
                                      [](WorldEntity*) { return true; });
    if (n == 0) return ZoneScope::End(&scope);
    // Rounds up, so 9 entities give (9 + 3) / 4 = 3 batches, filled with 4, 4 and 1.
    const uint32_t batchCount = (n + MoveRequestBatch::kCapacity - 1) / MoveRequestBatch::kCapacity;
    auto* jobs =
        static_cast<JobDescriptor*>(AlignedTemp(sizeof(JobDescriptor) * batchCount, alignof(JobDescriptor)));
    auto* batches = static_cast<MoveRequestBatch*>(TempAlloc(sizeof(MoveRequestBatch) * batchCount));
    if (jobs == nullptr || batches == nullptr) return ZoneScope::End(&scope);
    // Temporary memory is raw, so the objects are constructed in place. The zero count matters:
    // the walk prepares a job when it sees it, and the scan afterwards uses it to find batches
    // that were not filled.
    for (uint32_t i = 0; i < batchCount; ++i) {
        new (&jobs[i]) JobDescriptor{};
        new (&batches[i]) MoveRequestBatch{tracker, {}, 0};
    }
    uint32_t current = 0;
    WalkEntityPool(&manager->entityPool, nullptr, EntityFilter::Default, [&](WorldEntity* e) {
        // Stops the walk if it meets more entities than were counted, before batches is indexed
        // past its end.
        if (current == batchCount) return false;
        MoveRequestBatch& batch = batches[current];
        if (batch.count == 0) {
            PrepareJob(&jobs[current], &RunMoveRequestBatch, reinterpret_cast<uintptr_t>(&batch));
            // Keeps just the bits named by the two masks and makes sure kJobFlagSet is on.
            jobs[current].flags = (jobs[current].flags & (kJobFlagTopBits | kJobFlagSet)) | kJobFlagSet;
        }
        // Handles rather than pointers are queued, and for any pool entity; the job resolves them
        // and drops those that are not characters.
        batch.handles[batch.count++] = e->GetHandle();
        if (batch.count == MoveRequestBatch::kCapacity) ++current;
        return true;
    });
    // Batches fill in order, so the used ones form a prefix. If 9 entities were counted but the
    // second walk met only 8, the third batch stays empty and kicked is 2.
    uint32_t kicked = 0;
    for (uint32_t i = 0; i < batchCount; ++i)
        if (batches[i].count != 0) kicked = i + 1;
    JobCounter* counter = nullptr;
    // Kept on the kicking worker, which runs them as it waits: a batch of four characters is short
    // beside moving their data to another worker, and with five workers the frame ran about a tenth
    // slower than with one while idle workers took them.
    KickJob(jobs, static_cast<int32_t>(kicked), &counter, kBatchQueue, JobSystem::CurrentWorkerMask(), 1);
    // The jobs work on batches held in temporary memory, so this function must not return before
    // they are done.
    WaitAndReleaseCounter(&counter);
    // A plain addition is enough here, as the jobs have finished and the calling thread does the
    // adding.
    tracker->groupStats.batches += kicked;
    ZoneScope::End(&scope);
}

// The argument is the address of a MoveRequestBatch, turned into an integer by UpdateMoveRequests,
// which keeps the batch alive by waiting for the job.
void RunMoveRequestBatch(uint64_t batch) {
    static ProfileRecord profile{"move request batch"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    auto* own = reinterpret_cast<MoveRequestBatch*>(static_cast<uintptr_t>(batch));
    CharacterTracker::UpdateMoveRequestBatch(own->owner, own);
    ProfileScope::End(&profile, profileStart);
}

// The order of the tests sets the priority: a hold point wins over keeping a distance, which
// applies to targets that are not group targets, and the solver or the steering record comes last.
void CharacterTracker::UpdateMoveRequestBatch(CharacterTracker* tracker, MoveRequestBatch* batch) {
    for (uint32_t i = 0; i < batch->count; ++i) {
        Character* c = Character::Cast(batch->handles[i].Resolve());
        if (c == nullptr) continue;
        c->touched.store(1);
        // Characters without a placement key, or whose current target has state word 1, keep their
        // stored request, and no context is built for them.
        if (c->placementKey == 0 || BusyWithTarget(c)) continue;
        CharacterMoveContext context;
        CharacterMoveContext::Build(&context, c);
        if ((c->steerFlags & Character::kBatchSteered) == 0 || context.placementState == nullptr ||
            context.tracked == nullptr)
            continue;
        if (!IsSteered(c, &context)) {
            // Writes the context's current request back directly, without Store, so it does not
            // count in requestsStored.
            Character::SetMoveRequest(c, context.currentRequest);
            continue;
        }
        if (TryHoldPoint(tracker, &context)) {
            const Vec4 direction = UnitOrZero(context.resultPoint - context.goalPoint);
            Store(c,
                  RequestToward(&context, context.resultLocation, context.trackedLocation, direction,
                                context.speedClass, kHoldRequestLine),
                  tracker);
            continue;
        }
        if (!IsGroupTarget(context.tracked)) {
            KeepDistanceRequest(tracker, &context);
            continue;
        }
        const SteeringRecord* record =
            SteeringObject::FindRecord(context.steeringObject, SteeringObject::kSteerRecordKind);
        // With the switch on, the record is passed over in favour of the solver path, because
        // SolveAndStore applies the placement override and SteerAndStore does not.
        if (PlacementOverrideSwitch != 0 || record == nullptr) {
            SolveAndStore(tracker, &context);
            continue;
        }
        SteerAndStore(tracker, &context, record);
    }
}

// Places the character at a set distance from its goal, on the line from the goal through its own
// position. The distance is measured by a ray from the goal outward, so the stored target lies
// where that ray ended, even if it stopped short.
void CharacterTracker::KeepDistanceRequest(CharacterTracker* tracker, CharacterMoveContext* context) {
    Character* c = context->character;
    Vec4 goal = context->trackedPoint;
    const NavRegion* region = context->trackedRegion;
    // Above this factor the distance is kept from the position in the target's attached state
    // instead of the tracked point, and the region has to be looked up again to match.
    if (Character::GetApproachFactor(c, context->tracked) > HalfFactor) {
        const AttachedStateB* state = GetAttachedStateB(context->tracked);
        const NavLocation own =
            state != nullptr ? LocationRef::FromPoint(state->location.position) : NavLocation{};
        goal = own.position;
        region = NavLocation::GetRegion(&own);
    }
    // Without a region no ray can be cast, so the context's prepared trackRequest is stored
    // unchanged.
    if (region == nullptr) return Store(c, context->trackRequest, tracker);
    DistanceBand band;
    GetCharacterDistanceBand(tracker, &band, c);
    // The middle of the band, but no less than the minimum: a band of 4 to 8 gives 6, while 1 to 2
    // would give 1.5 and is raised to 2.
    const float d = std::max(KeepDistanceMinimum, (band.nearDistance + band.farDistance) * HalfFactor);
    const Vec4 away = UnitOrZero(context->position - goal);
    NavLocation end;
    float reached = ProbeFrom(context, region, goal, away, d, &end);
    const PlacementRecord* placement = context->placement;
    if (c->variantCode == kKeepsAroundKind && placement != nullptr &&
        placement->bandMode == kKeepsAroundBandMode) {
        // Tries 45 degrees to either side and then 90, keeping the longest probe. With d = 6, a
        // straight probe of 2, then 3 and 6, the loop stops before the last turn. On a tie the
        // earlier direction stays.
        for (float turn : KeepDistanceTurns) {
            if (reached >= d) break;
            Vec4 turned;
            RotateAboutAxis(&turned, away, kUpAxis, turn);
            NavLocation other;
            const float got = ProbeFrom(context, region, goal, turned, d, &other);
            if (got > reached) {
                reached = got;
                end = other;
            }
        }
    }
    // Approach styles 0 and 1 give class 2 and style 4 gives class 0; other styles, or no
    // placement, stay at 1.
    int32_t speedClass = 1;
    if (placement != nullptr && (placement->approachStyle == 0 || placement->approachStyle == 1))
        speedClass = 2;
    if (placement != nullptr && placement->approachStyle == 4) speedClass = 0;
    // Written to the context before UpdateHurry receives it; the request then picks up the hurry
    // value that call leaves behind.
    context->speedClass = speedClass;
    UpdateHurry(tracker, context);
    MoveRequest request =
        RequestToward(context, end, context->trackRequest.approach,
                      UnitOrZero(PointOf(end) - context->position), speedClass, kKeepDistanceRequestLine);
    ApplyPlacementOverride(tracker, context, &request, end);
    Store(c, request, tracker);
}

void ApplyPlacementOverride(CharacterTracker* /*tracker*/, const CharacterMoveContext* context,
                            MoveRequest* request, const NavLocation& location) {
    if (PlacementOverrideSwitch == 0 || context->placementState == nullptr ||
        context->placementState->kind != kOverridePlacementKind)
        return;
    if (const SteeringRecord* record =
            SteeringObject::FindRecord(context->steeringObject, SteeringObject::kOverrideRecordKind))
        request->value = HalfToFloat(record->value);
    // The secondary location and flagB are set even when no override record was found; in that
    // case value keeps what the caller gave it.
    request->secondary = location;
    request->flagB = 1;
}

// All conditions must hold: a coordinator, a tracked knowledge record that is not inactive, the
// first role held, a navigation projection, the character's own consent, and the second role
// wanted. The null checks come first because the later calls use those pointers.
bool TestCoordinatorKeys(const CharacterMoveContext* /*context*/, const Character* character) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return false;
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr || record->IsInactive()) return false;
    return ActorCoordinator::HasRole(coordinator, character, kEngageKey) &&
           Character::HasNavigationProjection(character) && character->AllowsTrackerEngage() &&
           ActorCoordinator::IsRoleWanted(coordinator, character, kEngageAllowKey);
}

bool TestNever(const CharacterMoveContext* /*context*/, const Character* /*character*/) {
    return false;
}

// An active record is not enough: its subject handle must still resolve to an entity.
bool TestTrackedSubjectLive(const CharacterTracker* /*tracker*/, const Character* character) {
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr || record->IsInactive()) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    return subject.Resolve() != nullptr;
}
