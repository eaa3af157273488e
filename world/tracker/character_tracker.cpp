#include "world/tracker/character_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/held_item.h"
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
#include "world/tracker/tracker_queries.h"
#include "world/world_entity_manager.h"

namespace {

CharacterTracker g_tracker;
bool g_pathCostRegistered = false;

// ---- the pursuit path cost ----

// The point moved into the space of the region's transform.
Vec4 ToRegionSpace(const Transform* region, const Vec4& point) {
    if (region == nullptr) return point;
    Transform inverse;
    inverse.rotation = {-region->rotation.x, -region->rotation.y, -region->rotation.z, region->rotation.w};
    return Transform::Rotate(&inverse, point - region->position);
}

float SegmentToPointDistance(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 v = b - a;
    const float vv = Dot3(v, v);
    const float t = vv > 0.0f ? std::clamp(Dot3(p - a, v) / vv, 0.0f, 1.0f) : 0.0f;
    return std::sqrt(DistanceSquared3(a + v * t, p));
}

// The path search calls its cost callbacks with four arguments.
float RegisteredPathCost(const void* context, const void* region, const Vec4* from, const Vec4* to) {
    return PursuitPathCost(context, region, nullptr, from, to);
}

// ---- what the walks read of an entity ----

WorldEntityManager* TrackedWorld() {
    return static_cast<WorldEntityManager*>(ServiceLocator::Get(kWorldEntityManagerServiceId));
}

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// Visits every character of the pool that passes `filter` and whose handle resolves.
template <typename Visit>
void ForEachCharacter(WorldEntityManager* manager, uint32_t filter, Visit&& visit) {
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
SlotPool g_rankGroupPool{};

uint32_t BucketOf(const WorldEntity* entity) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(entity);
    uint8_t bytes[sizeof address];
    std::memcpy(bytes, &address, sizeof address);
    return HashName32(reinterpret_cast<const char*>(bytes), sizeof bytes) % kRankBuckets;
}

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
    const Vec4 d = lane->end - lane->start;
    const float lengthSq = Dot3(d, d);
    const Vec4 u = lengthSq > DirectionEpsilonSq ? d * (1.0f / std::sqrt(lengthSq)) : Vec4{};
    const float length = Dot3(u, d);
    const Vec4 toTarget = target - lane->start;
    const double along = static_cast<double>(u.x) * toTarget.x + static_cast<double>(u.y) * toTarget.y +
                         static_cast<double>(u.z) * toTarget.z;
    const float ahead = static_cast<float>(along - AimLaneTargetMargin);
    const float n = std::min(length, ahead);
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

bool RunsArmingTask(const Character* character) {
    const TaskController* controller = character->taskController;
    if (controller == nullptr) return false;
    for (const TaskNode* node = controller->head; node != nullptr; node = node->subTask) {
        if (TaskNode::IsOfType(node, TaskDDC6::StaticType())) return true;
    }
    return false;
}

// ---- the waits ----

template <typename Record>
void WaitForRecords(RwLock* lock, Record* records, uint32_t capacity, uint32_t from, uint32_t to) {
    lock->LockExclusive();
    for (uint32_t i = from; i < std::min(to, capacity); ++i) {
        if (records[i].jobCounter != nullptr) WaitAndReleaseCounter(&records[i].jobCounter);
    }
    lock->UnlockExclusive();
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
    const int32_t count = std::min<int32_t>(avoid->flags >> 2, PursuitPathContext::kMaxVolumes);
    for (int32_t i = 0; i < count; ++i) {
        const AvoidVolume& volume = avoid->volumes[i];
        if (SegmentToPointDistance(a, b, volume.centre) - volume.radius <= AvoidVolumeDistance) {
            return length + AvoidVolumePenalty;
        }
    }
    return length;
}

CharacterTracker::CharacterTracker() {
    ResultRing<PursuitResult>::Init(&pursuitResults, pursuitResultStorage, kPursuitResultCapacity);
    ResultRing<TargetGroupResult>::Init(&groupResults, groupResultStorage, kGroupResultCapacity);
}

void CharacterTracker::Init(CharacterTracker* tracker) {
    if (!g_pathCostRegistered) {
        g_pathCostRegistered = NamedCallbackRegistry::Register(kPathCostCallbackId, RegisteredPathCost);
    }
    if (g_rankGroupPool.base == nullptr) {
        static constexpr HeapTag kRankGroupTag{0, 0};
        SlotPool::Init(&g_rankGroupPool, kEntityPoolCapacity, sizeof(RankGroup), &kRankGroupTag, 16);
    }
    Reset(tracker);
}

int32_t CharacterTracker::Reset(CharacterTracker* tracker) {
    tracker->smoothedPlayerMotionRate = Vec4{};
    tracker->smoothedPlayerMotion = Vec4{};
    ResultRing<TargetGroupResult>::Clear(&tracker->groupResults);
    tracker->groupHarvestCursor = 0;
    tracker->groupLaunchCursor = 0;
    tracker->groupCount = 0;
    return 0;
}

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
    ++tracker->updateCount;
    Lock::Unlock(&manager->worldLock);
}

void CharacterTracker::StepMotionFollower(CharacterTracker* tracker) {
    Vec4 m{};
    if (const WorldEntity* player = GetPlayerCharacter()) player->GetMotion(&m);
    const float dt = GetFrameDeltaTime();
    const float e = std::exp(-MotionFollowDecay * dt);
    const Vec4 d = tracker->smoothedPlayerMotion - m;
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

void CharacterTracker::UpdateTrackedEntityRanks() {
    WorldEntityManager* manager = TrackedWorld();
    if (manager == nullptr) return;
    static thread_local ZoneRecord zone{"tracked entity ranks", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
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
        c->trackedEntityRank = Character::kNoTrackedEntityRank;
        const WorldEntity* t = Character::GetTrackedEntity(c);
        if (t == nullptr || !scratch || count == capacity) return;
        RankGroup* group = FindOrAddGroup(buckets, t);
        if (group == nullptr) return;
        walked[count++] = {{c, DistanceSquared3(group->position, PositionOf(c))}, group};
        ++group->count;
    });
    if (count == 0) return ZoneScope::End(&scope);

    // Each group's entries side by side, then each group in distance order.
    auto* entries = static_cast<FloatKeyRecord*>(TempAlloc(sizeof(FloatKeyRecord) * count));
    if (entries != nullptr) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < count; ++i) {
            RankGroup* group = walked[i].group;
            if (group->offset == 0 && group->count != 0) {
                group->offset = offset + 1;  // 0 marks a group not yet placed
                offset += group->count;
                group->count = 0;
            }
            entries[group->offset - 1 + group->count++] = walked[i].entry;
        }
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

void CharacterTracker::StepPursuits(CharacterTracker* /*tracker*/) {}

void CharacterTracker::StepGroups(CharacterTracker* /*tracker*/) {}

void CharacterTracker::UpdateSideSteps(CharacterTracker* /*tracker*/) {}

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
        lane.end = lane.start + motion * (reach * HalfFactor / AimLaneDivisor);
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
        if (DistanceSquared3(q, p) > EngagementRangeSq && !KeepsFarLine(c, t)) return;
        const uint32_t index = tracker->engagementCount++;
        tracker->engagementLines[index] = {p, q};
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
    tracker->trackedCount = WalkEntityPool(&manager->entityPool, &manager->worldLock, EntityFilter::Default,
                                           [](WorldEntity*) { return true; });
    tracker->passCount++;
}

}  // namespace WorldTracking
