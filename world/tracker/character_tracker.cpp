/*
 * Works out each frame what characters are after and keeps the results for others to read:
 * distance ranks, pursuit and group job results, aim lanes, engagement lines and counts. Update
 * runs the steps under the world lock. Pursuits and groups follow one pattern: harvest launched
 * jobs into a result ring, rebuild the table once its records have all had their turn, then launch
 * more. Two cursors per table separate harvested, launched and waiting records. Each table, the
 * lanes and the lines have their own lock. Init creates the slot pool that the ranks need, so it
 * has to run first.
 */
#include "world/tracker/character_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/held_item.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/memory/zone_scope.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/named_handlers.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/attached_state.h"
#include "world/entity_pool.h"
#include "world/tracker/sort.h"
#include "world/tracker/target_group_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/world_entity_manager.h"

namespace {

// The one tracker that GetCharacterTracker hands out; both run summaries read its statistics.
CharacterTracker g_tracker;
bool g_pathCostRegistered = false;

// The queue band and workers of the pursuit and group jobs: any worker may run them.
constexpr uint8_t kPursuitQueue = 5;
constexpr uint64_t kPursuitWorkers = ~uint64_t{0};
constexpr uint8_t kGroupQueue = 5;
constexpr uint64_t kGroupWorkers = ~uint64_t{0};
// Bit 7 of a character type record's first byte keeps its characters out of groups.
constexpr uint8_t kTypeKeepsOutOfGroups = 0x80;

// ---- what the walks read of an entity ----

WorldEntityManager* TrackedWorld() {
    return static_cast<WorldEntityManager*>(ServiceLocator::Get(kWorldEntityManagerServiceId));
}

// Goes through GetWorld instead of reading the entity's own transform, so that distances, lanes
// and lines are all measured in world space.
Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// Visits every character of the pool that passes `filter` and whose handle resolves.
template <typename Visit>
void ForEachCharacter(WorldEntityManager* manager, uint32_t filter, Visit&& visit) {
    // The walk's callback returns true whatever visit does, so a visitor cannot end the walk: one
    // whose table is full returns early for each remaining character.
    WalkEntityPool(&manager->entityPool, &manager->worldLock, filter, [&](WorldEntity* entity) {
        if (Character* character = Character::Cast(entity)) visit(character);
        return true;
    });
}

// ---- the rank step's scratch ----

// The characters after one entity. Groups come from a slot pool; their entries from the
// step's temporary scope.
struct RankGroup {
    const WorldEntity* tracked;
    Vec4 position;
    uint32_t count;
    uint32_t offset;
    RankGroup* next;  // in its bucket
};

// A character and the group it joined, in walk order.
struct RankEntry {
    FloatKeyRecord entry;
    RankGroup* group;
};

constexpr uint32_t kRankBuckets = 256;
// The rank step's map nodes. The step starts by resetting it, so the step holds
// g_rankLock throughout: the world lock it runs under is shared and lets a second caller in.
SlotPool g_rankGroupPool{};
Mutex g_rankLock;

// Hashes the bytes of the pointer, not the entity's contents. Two entities can share a bucket, so
// FindOrAddGroup still compares the pointers along the chain.
uint32_t BucketOf(const WorldEntity* entity) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(entity);
    uint8_t bytes[sizeof address];
    std::memcpy(bytes, &address, sizeof address);
    return HashName32(reinterpret_cast<const char*>(bytes), sizeof bytes) % kRankBuckets;
}

// Returns null when the slot pool has no room, and the character is then left without a rank. A
// new group takes the tracked entity's position once, so all its members are measured against the
// same point, and it becomes the head of its bucket's chain.
RankGroup* FindOrAddGroup(RankGroup** buckets, const WorldEntity* tracked) {
    RankGroup** bucket = &buckets[BucketOf(tracked)];
    for (RankGroup* group = *bucket; group != nullptr; group = group->next) {
        if (group->tracked == tracked) return group;
    }
    auto* group = static_cast<RankGroup*>(SlotPool::Alloc(&g_rankGroupPool));
    if (group == nullptr) return nullptr;
    *group = {tracked, PositionOf(tracked), 0, 0, *bucket};
    *bucket = group;
    return group;
}

// ---- the lane and line steps ----

const HeldItem* HeldItemOf(const WorldEntity* entity) {
    return static_cast<const HeldItem*>(entity->GetHeldItem());
}

// The item's reach when it gives its carrier an aim lane: carried by the character, of a
// class that aims, with a second part.
bool AimReachOf(const Character* character, const HeldItem* item, float* reach) {
    if (item == nullptr || HeldItem::GetCarrier(item) != character) return false;
    const HeldItemDefinition* descriptor = HeldItem::GetDescriptor(item);
    if (descriptor == nullptr || descriptor->itemClass == 16 || descriptor->itemClass == 18) return false;
    const ItemPart* part = HeldItem::GetPart(item, 1);
    if (part == nullptr) return false;
    *reach = ItemPart::GetLaneFar(part) - ItemPart::GetLaneNear(part);
    return true;
}

// Cuts the lane to stop AimLaneTargetMargin short of the target; false when the target lies
// behind that point.
bool ClipLane(AimLane* lane, const Vec4& target) {
    // The cut is measured along the lane's direction, and a target's sideways offset does not
    // count. With a lane 10 long, a target 8 ahead along it and a margin of 1, the lane would end
    // at 7; with the target 20 ahead it would keep its 10.
    const Vec4 d = lane->end - lane->start;
    const float lengthSq = Dot3(d, d);
    // A lane with next to no length gets a zero direction instead of a division by zero. Its
    // length then comes out as 0, so n cannot be above 0.
    const Vec4 u = lengthSq > DirectionEpsilonSq ? d * (1.0f / std::sqrt(lengthSq)) : Vec4{};
    const float length = Dot3(u, d);
    const Vec4 toTarget = target - lane->start;
    const double along = static_cast<double>(u.x) * toTarget.x + static_cast<double>(u.y) * toTarget.y +
                         static_cast<double>(u.z) * toTarget.z;
    const float ahead = static_cast<float>(along - AimLaneTargetMargin);
    const float n = std::min(length, ahead);
    // The lane is left unchanged on this path, so a caller must drop it and not use its end.
    if (n < 0.0f) return false;
    lane->end = lane->start + u * n;
    return true;
}

// A far line stays for an item of category kind 20, or one that keeps records of both sides.
bool KeepsFarLine(const Character* character, const WorldEntity* target) {
    const HeldItem* item = HeldItemOf(character);
    if (item == nullptr) return false;
    if (IsDescriptorKind20(item)) return true;
    return HeldItem::GetRecordFor(item, character) != nullptr &&
           HeldItem::GetRecordFor(item, target) != nullptr;
}

// Follows the subTask links from the controller's head, so a matching task counts at any depth of
// that chain, not just at the top.
bool RunsArmingTask(const Character* character) {
    const TaskController* controller = character->taskController;
    if (controller == nullptr) return false;
    for (const TaskNode* node = controller->head; node != nullptr; node = node->subTask) {
        if (TaskNode::IsOfType(node, TaskDDC6::StaticType())) return true;
    }
    return false;
}

// ---- the pursuit pipeline, under the pursuit lock ----

// Results of the jobs launched in earlier frames go into the ring once each job has ended,
// while their target lives and the job computed them.
void HarvestPursuits(CharacterTracker* tracker) {
    // Records below the harvest cursor are done, those from it up to the launch cursor may have a
    // running job, and those from there up to pursuitCount still wait for their launch. The
    // harvest closes the middle range, after which no job holds a pointer into the table.
    CharacterTracker::PursuitStats& stats = tracker->pursuitStats;
    while (tracker->pursuitHarvestCursor < tracker->pursuitLaunchCursor) {
        PursuitRecord* r = &tracker->pursuits[tracker->pursuitHarvestCursor++];
        // The job system does not promise that a job ends before the next frame's update.
        if (r->jobCounter != nullptr) WaitAndReleaseCounter(&r->jobCounter);
        // A reference into the record, so the push and the counts have to come before the record's
        // reset. It is read after the wait because the job writes it while running.
        const PursuitResult& result = r->result;
        if (r->target.IsLive() && (result.flags & PursuitResult::kComputedFlag) != 0) {
            ResultRing<PursuitResult>::Push(&tracker->pursuitResults, result);
            ++stats.kept;
            if ((result.path.flags & PathObject::kProducedFlag) != 0) ++stats.pathsFound;
            if ((result.flags & PursuitResult::kHasFollowPoint) != 0) ++stats.followPoints;
        }
        PursuitRecord::Reset(r);
    }
}

// One record per character that has a placement record and is after a live entity, at most
// the table's capacity.
void RebuildPursuits(CharacterTracker* tracker) {
    tracker->pursuitCount = 0;
    if (WorldEntityManager* manager = TrackedWorld()) {
        // Once the table is full the remaining characters are passed over; they get another chance
        // at the next rebuild, which walks the pool anew.
        ForEachCharacter(manager, EntityFilter::Default, [tracker](Character* c) {
            if (tracker->pursuitCount == CharacterTracker::kPursuitCapacity) return;
            if (Character::GetIndexedRecord(c) == nullptr) return;
            EntityHandle target;
            Character::GetTrackedHandle(c, &target);
            if (!target.IsLive()) return;
            PursuitRecord* r = &tracker->pursuits[tracker->pursuitCount++];
            r->owner = tracker;
            r->pursuer = c->GetHandle();
            r->target = target;
            r->goal = c->pursuitGoal;
            PursuitResult::Reset(&r->result);
        });
    }
    // Starting both cursors over is only right because the harvest has just waited for every
    // launched job; a job still running would write into a record that now belongs to another
    // pursuer.
    tracker->pursuitHarvestCursor = 0;
    tracker->pursuitLaunchCursor = 0;
    ++tracker->pursuitStats.rebuilds;
    if (tracker->pursuitCount == 0) ++tracker->pursuitStats.emptyRebuilds;
}

// Records whose target died since the rebuild are passed over; a later harvest resets them.
void LaunchPursuits(CharacterTracker* tracker) {
    uint32_t launched = 0;
    // A record with a dead target moves the cursor but does not use up one of the frame's
    // launches. The cursor still counts it as launched, which is how the harvest comes to pass
    // over it and reset it.
    while (tracker->pursuitLaunchCursor < tracker->pursuitCount &&
           launched < CharacterTracker::kMaxPursuitLaunches) {
        PursuitRecord* r = &tracker->pursuits[tracker->pursuitLaunchCursor++];
        if (!r->target.IsLive()) continue;
        PursuitResult::Reset(&r->result);
        JobDescriptor job{};
        // The job gets the record's address, so the record must stay in place and keep its
        // contents until its counter has been waited for.
        PrepareJob(&job, &RunPursuitJob, reinterpret_cast<uintptr_t>(r));
        KickJob(&job, 1, &r->jobCounter, kPursuitQueue, kPursuitWorkers, 1);
        ++launched;
    }
    CharacterTracker::PursuitStats& stats = tracker->pursuitStats;
    stats.launched += launched;
    stats.lastLaunched = launched;
    stats.mostLaunched = std::max(stats.mostLaunched, launched);
}

// ---- the group pipeline, under the group lock ----

void HarvestGroups(CharacterTracker* tracker) {
    CharacterTracker::GroupStats& stats = tracker->groupStats;
    // Same cursor rule as for the pursuits: wait first, since the job writes the result, then
    // push, then reset the record for the next rebuild.
    while (tracker->groupHarvestCursor < tracker->groupLaunchCursor) {
        TargetGroupRecord* g = &tracker->groups[tracker->groupHarvestCursor++];
        // The job system does not promise that a job ends before the next frame's update.
        if (g->jobCounter != nullptr) WaitAndReleaseCounter(&g->jobCounter);
        if (g->target.IsLive() && g->result.valid != 0) {
            ResultRing<TargetGroupResult>::Push(&tracker->groupResults, g->result);
            ++stats.kept;
        }
        TargetGroupRecord::Reset(g);
    }
}

// Fills target only after the earlier checks pass, so a caller may use it only when this returns
// true. A character without a profile record is not kept out; only a profile with the flag set
// does that.
bool QualifiesForGroup(const Character* c, EntityHandle* target) {
    if (Character::GetIndexedRecord(c) == nullptr || !c->IsReadyForGroup()) return false;
    const CharacterProfileRecord* profile = CharacterTypeRef::GetRecord(&c->typeRef);
    if (profile != nullptr && (profile->flags & kTypeKeepsOutOfGroups) != 0) return false;
    Character::GetTrackedHandle(c, target);
    return IsGroupTarget(target->Resolve());
}

// The character joins the group of its target made in this rebuild, or opens one. A fifth
// member or a 33rd group is not taken: the table has no room for them.
void JoinGroup(CharacterTracker* tracker, const Character* c, const EntityHandle& target, bool fresh) {
    // A linear search over the groups opened so far in this rebuild. A character joining an
    // existing group returns from here, so its fresh request is not looked at: the group's flag
    // comes from the character that opened it.
    for (uint32_t i = 0; i < tracker->groupCount; ++i) {
        TargetGroupRecord& g = tracker->groups[i];
        if (g.target != target) continue;
        if (g.memberCount < TargetGroupResult::kMemberCapacity) g.members[g.memberCount++] = c->GetHandle();
        return;
    }
    if (tracker->groupCount == CharacterTracker::kGroupCapacity) return;
    TargetGroupRecord& g = tracker->groups[tracker->groupCount++];
    // Clears what an earlier use left in the record before the new target and first member go in.
    TargetGroupRecord::Reset(&g);
    g.owner = tracker;
    g.target = target;
    g.members[0] = c->GetHandle();
    g.memberCount = 1;
    g.flags = fresh ? TargetGroupRecord::kFreshRequestFlag : 0;
}

void RebuildGroups(CharacterTracker* tracker) {
    tracker->groupCount = 0;
    // With a frame time of zero the fresh requests are left set, so that a rebuild while time
    // stands still does not use them up and a later one still sees them.
    const bool stepping = GetFrameDeltaTime() > 0.0f;
    if (WorldEntityManager* manager = TrackedWorld()) {
        ForEachCharacter(manager, EntityFilter::Default, [&](Character* c) {
            c->touched.store(1);
            // Read before the next line clears the flag. The clearing happens for every visited
            // character, including those that then do not qualify for a group.
            const bool fresh = (c->requestFlags & Character::kFreshRequest) != 0;
            if (stepping) c->requestFlags = static_cast<uint8_t>(c->requestFlags & ~Character::kFreshRequest);
            EntityHandle target;
            if (QualifiesForGroup(c, &target)) JoinGroup(tracker, c, target, fresh);
        });
    }
    tracker->groupHarvestCursor = 0;
    tracker->groupLaunchCursor = 0;
    ++tracker->groupStats.rebuilds;
    if (tracker->groupCount == 0) ++tracker->groupStats.emptyRebuilds;
}

// Starts at most one job per call. Groups whose target has died are skipped without using up that
// one launch, so the loop goes on to the next live one.
void LaunchGroup(CharacterTracker* tracker) {
    while (tracker->groupLaunchCursor < tracker->groupCount) {
        TargetGroupRecord* g = &tracker->groups[tracker->groupLaunchCursor++];
        if (!g->target.IsLive()) continue;
        TargetGroupResult::Reset(&g->result);
        JobDescriptor job{};
        PrepareJob(&job, &RunTargetGroupJob, reinterpret_cast<uintptr_t>(g));
        KickJob(&job, 1, &g->jobCounter, kGroupQueue, kGroupWorkers, 1);
        ++tracker->groupStats.launched;
        // With three live groups, three updates launch one each, and the fourth harvests the last
        // and rebuilds the table.
        return;
    }
}

// ---- the waits ----

template <typename Record>
void WaitForRecords(RwLock* lock, Record* records, uint32_t capacity, uint32_t from, uint32_t to) {
    // The lock keeps the harvest, rebuild and launch steps out while the counters are waited for.
    // The cursors are not moved, so a later harvest still visits these records and can keep their
    // results.
    lock->LockExclusive();
    for (uint32_t i = from; i < std::min(to, capacity); ++i) {
        if (records[i].jobCounter != nullptr) WaitAndReleaseCounter(&records[i].jobCounter);
    }
    lock->UnlockExclusive();
}

// snprintf cuts the text at 255 characters instead of running past the buffer. The casts make the
// arguments match %llu whatever integer type the platform uses for the counters.
std::string DescribePursuits() {
    const CharacterTracker::PursuitStats& stats = g_tracker.pursuitStats;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "%llu jobs launched (at most %u in a frame), %llu results kept with %llu paths found and "
        "%llu follow points; %llu tables rebuilt, %llu of them empty",
        static_cast<unsigned long long>(stats.launched), stats.mostLaunched,
        static_cast<unsigned long long>(stats.kept), static_cast<unsigned long long>(stats.pathsFound),
        static_cast<unsigned long long>(stats.followPoints), static_cast<unsigned long long>(stats.rebuilds),
        static_cast<unsigned long long>(stats.emptyRebuilds));
    return line;
}

const RunSummary::Registration kPursuitSummary{"pursuits", &DescribePursuits};

std::string DescribeGroups() {
    const CharacterTracker::GroupStats& stats = g_tracker.groupStats;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "%llu jobs launched, %llu results kept; %llu tables rebuilt, %llu of them empty; %llu side "
        "steps started; %llu move-request batches stored %llu requests",
        static_cast<unsigned long long>(stats.launched), static_cast<unsigned long long>(stats.kept),
        static_cast<unsigned long long>(stats.rebuilds), static_cast<unsigned long long>(stats.emptyRebuilds),
        static_cast<unsigned long long>(stats.sideStepsStarted),
        static_cast<unsigned long long>(stats.batches),
        static_cast<unsigned long long>(stats.requestsStored));
    return line;
}

const RunSummary::Registration kGroupSummary{"target groups", &DescribeGroups};

}  // namespace

// Gives both rings their storage at construction, so that it is in place before Reset first clears
// the group ring.
CharacterTracker::CharacterTracker() {
    ResultRing<PursuitResult>::Init(&pursuitResults, pursuitResultStorage, kPursuitResultCapacity);
    ResultRing<TargetGroupResult>::Init(&groupResults, groupResultStorage, kGroupResultCapacity);
}

// May be called again for a new run: the callback and the slot pool are set up once and kept,
// while the statistics start from zero each time. A registration that failed is tried again on the
// next call.
void CharacterTracker::Init(CharacterTracker* tracker) {
    if (!g_pathCostRegistered) {
        g_pathCostRegistered = NamedCallbackRegistry::Register(kPathCostCallbackId, &PursuitPathStepCost);
    }
    // Without this pool the rank step still runs, but leaves every character at
    // kNoTrackedEntityRank.
    if (g_rankGroupPool.base == nullptr) {
        static constexpr HeapTag kRankGroupTag{0, 0};
        SlotPool::Init(&g_rankGroupPool, kEntityPoolCapacity, sizeof(RankGroup), &kRankGroupTag, 16);
    }
    // A run counts its own pursuit and group work.
    tracker->pursuitStats = PursuitStats{};
    tracker->groupStats = GroupStats{};
    Reset(tracker);
}

// Starts the player motion follower and the group side over; the return value is always 0. Results
// waiting in the group ring are dropped, and so are those of the jobs just waited for, because the
// cursors no longer cover them.
int32_t CharacterTracker::Reset(CharacterTracker* tracker) {
    // A launched group job still writes its record: it ends before the cursors start over.
    WaitForGroupJobs(tracker);
    tracker->smoothedPlayerMotionRate = Vec4{};
    tracker->smoothedPlayerMotion = Vec4{};
    ResultRing<TargetGroupResult>::Clear(&tracker->groupResults);
    tracker->groupHarvestCursor = 0;
    tracker->groupLaunchCursor = 0;
    tracker->groupCount = 0;
    return 0;
}

// Does nothing, and does not count an update, while there is no world manager. The lock is held
// across all steps, so they work on the same pool of characters.
void CharacterTracker::Update(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    Lock::Lock(&manager->worldLock);
    UpdateTrackedEntityRanks();
    StepPursuits(tracker);
    StepGroups(tracker);
    UpdateSideSteps(tracker);
    StepMotionFollower(tracker);
    UpdateAimLanes(tracker);
    UpdateEngagementLines(tracker);
    CountArmedCharacters(tracker);
    // Last, while the shared world lock keeps the pool as it is for the batches' two walks.
    UpdateMoveRequests(tracker);
    ++tracker->updateCount;
    Lock::Unlock(&manager->worldLock);
}

// Moves the smoothed motion towards the player's with a step shaped like a critically damped
// spring: d is the gap to the target, t what the current rate and the pull add to it, and e the
// decay over the frame. With dt at 0, e is 1 and t is 0, so motion and rate both stay as they are.
// Without a player the target is zero and the smoothed motion settles there.
void CharacterTracker::StepMotionFollower(CharacterTracker* tracker) {
    Vec4 m{};
    if (const WorldEntity* player = GetPlayerCharacter()) player->GetMotion(&m);
    const float dt = GetFrameDeltaTime();
    const float e = std::exp(-MotionFollowDecay * dt);
    const Vec4 d = tracker->smoothedPlayerMotion - m;
    // The old rate is taken into a local because both results need t, which is built from the rate
    // before this step.
    const Vec4 r = tracker->smoothedPlayerMotionRate;
    const Vec4 t = (r + d * MotionFollowStiffness) * dt;
    tracker->smoothedPlayerMotionRate = (r - t * MotionFollowStiffness) * e;
    tracker->smoothedPlayerMotion = m + (d + t) * e;
}

void CharacterTracker::WaitForPursuitJobs(CharacterTracker* tracker) {
    WaitForRecords(&tracker->pursuitLock, tracker->pursuits, kPursuitCapacity, tracker->pursuitHarvestCursor,
                   tracker->pursuitLaunchCursor);
}

void CharacterTracker::WaitForGroupJobs(CharacterTracker* tracker) {
    WaitForRecords(&tracker->groupLock, tracker->groups, kGroupCapacity, tracker->groupHarvestCursor,
                   tracker->groupLaunchCursor);
}

void CharacterTracker::WaitForAllJobs(CharacterTracker* tracker) {
    WaitForPursuitJobs(tracker);
    WaitForGroupJobs(tracker);
}

namespace {

// Numbers the characters after the same entity by distance, 0 for the nearest. The first walk
// fills an array in pool order and counts each group; the second part packs the groups side by
// side and sorts each one. Squared distances are enough for that, since they order the same way as
// the distances.
void RankCharacters(WorldEntityManager* manager) {
    static ZoneRecord zone{"tracked entity ranks", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    // The extra element in the next allocation keeps its size above zero when the pool is empty.
    const auto capacity = static_cast<uint32_t>(manager->entityPool.inUse);
    auto* walked = static_cast<RankEntry*>(TempAlloc(sizeof(RankEntry) * (capacity + 1)));
    auto* buckets = static_cast<RankGroup**>(TempAlloc(sizeof(RankGroup*) * kRankBuckets));
    const bool scratch = walked != nullptr && buckets != nullptr && g_rankGroupPool.base != nullptr;
    if (scratch) {
        std::fill(buckets, buckets + kRankBuckets, nullptr);
        SlotPool::Reset(&g_rankGroupPool);
    }
    uint32_t count = 0;
    ForEachCharacter(manager, EntityFilter::All, [&](Character* c) {
        c->touched.store(1);
        // Set before any test, so a character with no tracked entity, or one for which scratch
        // memory ran out, ends the step unranked instead of with an old rank.
        c->trackedEntityRank = Character::kNoTrackedEntityRank;
        const WorldEntity* t = Character::GetTrackedEntity(c);
        if (t == nullptr || !scratch || count == capacity) return;
        RankGroup* group = FindOrAddGroup(buckets, t);
        if (group == nullptr) return;
        walked[count++] = {{c, DistanceSquared3(group->position, PositionOf(c))}, group};
        ++group->count;
    });
    // The scope has to be ended on this way out as well.
    if (count == 0) return ZoneScope::End(&scope);

    // Each group's entries side by side, then each group in distance order.
    auto* entries = static_cast<FloatKeyRecord*>(TempAlloc(sizeof(FloatKeyRecord) * count));
    if (entries != nullptr) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            RankGroup* group = walked[i].group;
            // The first entry of a group reserves room for all of it, then count restarts as the
            // fill position. For characters A, B and C, where A and C are after one entity and B
            // after another, A reserves slots 0 and 1 and takes 0, B reserves and takes 2, and C
            // takes 1.
            if (group->offset == 0 && group->count != 0) {
                group->offset = offset + 1;  // 0 marks a group not yet placed
                offset += group->count;
                group->count = 0;
            }
            entries[group->offset - 1 + group->count++] = walked[i].entry;
        }
        // Walks the entries again to reach each group without a list of groups; the cleared offset
        // makes later members of a ranked group skip it.
        for (uint32_t i = 0; i < count; ++i) {
            RankGroup* group = walked[i].group;
            if (group->offset == 0) continue;
            FloatKeyRecord* own = entries + group->offset - 1;
            if (group->count >= 2) SortKeyedEntries(own, group->count, CompareSortKey);
            for (uint32_t rank = 0; rank < group->count; ++rank)
                static_cast<Character*>(own[rank].item)->trackedEntityRank = static_cast<uint8_t>(rank);
            group->offset = 0;  // ranked
        }
    }
    ZoneScope::End(&scope);
}

}  // namespace

void CharacterTracker::UpdateTrackedEntityRanks() {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    g_rankLock.Lock();
    RankCharacters(manager);
    g_rankLock.Unlock();
}

// The order matters: the harvest empties the launched records before a rebuild may overwrite them,
// and a rebuilt table gets its first launches in the same frame. If 4 launches were allowed and 10
// live pursuits listed, frames would launch 4, 4 and 2, and the fourth would rebuild. An empty
// table has both values at 0 and is rebuilt every frame.
void CharacterTracker::StepPursuits(CharacterTracker* tracker) {
    tracker->pursuitLock.LockExclusive();
    HarvestPursuits(tracker);
    if (tracker->pursuitCount == tracker->pursuitLaunchCursor) RebuildPursuits(tracker);
    LaunchPursuits(tracker);
    tracker->pursuitLock.UnlockExclusive();
}

void CharacterTracker::StepGroups(CharacterTracker* tracker) {
    tracker->groupLock.LockExclusive();
    HarvestGroups(tracker);
    // True only once every group has had its turn, so a table made in one frame is worked off
    // before characters are grouped again.
    if (tracker->groupCount == tracker->groupLaunchCursor) RebuildGroups(tracker);
    LaunchGroup(tracker);
    tracker->groupLock.UnlockExclusive();
}

void CharacterTracker::UpdateAimLanes(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    tracker->aimLaneLock.LockExclusive();
    tracker->aimLaneCount = 0;
    ForEachCharacter(manager, EntityFilter::Default, [tracker](Character* c) {
        if (tracker->aimLaneCount == kLaneCapacity) return;
        const WorldEntity* t = Character::GetTrackedEntity(c);
        float reach = 0.0f;
        if (t == nullptr || !AimReachOf(c, HeldItemOf(c), &reach)) return;
        Vec4 motion{};
        c->GetMotion(&motion);
        AimLane& lane = tracker->aimLanes[tracker->aimLaneCount];
        lane.character = c->GetHandle();
        lane.radius = NavAgent::GetRadius(c) * HalfFactor;
        lane.start = PositionOf(c);
        // The lane runs along the character's motion and grows with it: twice the motion gives a
        // lane twice as long for the same reach.
        lane.end = lane.start + motion * (reach * HalfFactor / AimLaneDivisor);
        // The slot is claimed only when the clipped lane is kept; otherwise the next character
        // writes over it.
        if (ClipLane(&lane, PositionOf(t))) ++tracker->aimLaneCount;
    });
    tracker->aimLaneLock.UnlockExclusive();
}

void CharacterTracker::UpdateEngagementLines(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    tracker->engagementLock.LockExclusive();
    tracker->engagementCount = 0;
    ForEachCharacter(manager, EntityFilter::Default, [tracker](Character* c) {
        if (tracker->engagementCount == kLineCapacity) return;
        const WorldEntity* t = Entity::AsActor(Character::GetTrackedEntity(c));
        if (t == nullptr) return;
        const Vec4 p = PositionOf(c);
        const Vec4 q = PositionOf(t);
        // Compares squared distances, so no root is needed. KeepsFarLine is asked only beyond the
        // range; a nearer pair gets its line whatever the character holds.
        if (DistanceSquared3(q, p) > EngagementRangeSq && !KeepsFarLine(c, t)) return;
        const uint32_t index = tracker->engagementCount++;
        tracker->engagementLines[index] = {p, q};
        // Lines and ids are parallel arrays: the id at an index belongs to the line at the same
        // index, so both must be written together.
        tracker->engagementIds[index] = c->scriptId;
    });
    tracker->engagementLock.UnlockExclusive();
}

void CharacterTracker::CountArmedCharacters(CharacterTracker* tracker) {
    WorldEntityManager* manager = TrackedWorld();
    tracker->armedCount = 0;
    tracker->flaggedCount = 0;
    if (manager == nullptr) return;
    ForEachCharacter(manager, EntityFilter::Default, [tracker](Character* c) {
        // A character that holds an item and also runs the task counts once. The flagged count
        // below is separate, so one character can raise both.
        if (c->GetHeldItem() != nullptr || RunsArmingTask(c)) ++tracker->armedCount;
        if (Character::IsStatusFlag3Set(c)) ++tracker->flaggedCount;
    });
}

CharacterTracker* GetCharacterTracker() {
    return &g_tracker;
}

bool IsPathCostRegistered() {
    return g_pathCostRegistered;
}

// Lets one object at a time hold the binding. While the bound object has a snapshot that is in
// use, only its own handle gets true and another gets false with nothing changed. Once that
// snapshot is gone or out of use, the next caller takes the binding over.
bool TryBindObjectHandle(CharacterTracker* tracker, const EntityHandle& handle) {
    const CharacterSnapshot* bound = GetAttachedSnapshot(tracker->boundObjectHandle);
    const bool active = bound != nullptr && (bound->flags & CharacterSnapshot::kOutOfUseFlag) == 0;
    if (!active) {
        tracker->boundObjectHandle = handle;
        return true;
    }
    return handle == tracker->boundObjectHandle;
}

namespace WorldTracking {

void CharacterPass(CharacterTracker* tracker) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    // The visitor does nothing but let the walk go on; the value kept is what the walk itself
    // returns.
    tracker->trackedCount = WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                                           [](WorldEntity*) { return true; });
    tracker->passCount++;
}

}  // namespace WorldTracking
