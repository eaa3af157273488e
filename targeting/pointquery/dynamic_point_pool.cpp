/*
 * Keeps the dynamic entries of the point table paired with a slot array that holds their time
 * stamps and states. A refresh casts probes around the player character, adds a point where a
 * probe hits a usable body and marks the earlier points aged; expiry later frees aged points that
 * no gathered interaction record names. Creation, refresh and expiry run under the point table's
 * dynamic lock, which AddPoint and FreePoint do not take themselves. Init has to follow Reset,
 * because Reset clears the clock pointer and without a clock the time reads as 0, which keeps the
 * refresh gate shut.
 */
#include "targeting/pointquery/dynamic_point_pool.h"

#include <cmath>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/interaction/interaction.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/points/point_table.h"
#include "engine/spatial/scene_body.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

namespace {

// The line the missing-clock check reports.
constexpr int32_t kMissingClockLine = 30;
constexpr uint8_t kStaticKind = 1;
constexpr uint8_t kMovingKind = 6;
// The refresh probes: eight directions around the character, this far.
constexpr int32_t kProbeDirections = 8;
constexpr float kProbeAngleStep = 6.28318530718f / kProbeDirections;
constexpr float kNearProbeLength = 4.0f;
constexpr float kFarProbeLength = 10.0f;
constexpr float kRefreshMoveSquared = 4.0f;  // the character must have moved 2 since the last refresh
constexpr uint32_t kProbeFilter = ~0u;
constexpr uint32_t kFlaggedSurface = 0x1;

DynamicPointPool g_pool;
ProfileRecord g_refreshProfile{"DynamicPointPool::RefreshAroundPlayer"};
ProfileRecord g_expireProfile{"DynamicPointPool::ExpireStale"};

GameTime Now(const DynamicPointPool* pool) {
    return pool->clock != nullptr ? *pool->clock : 0;
}

// The result is signed, so an index below the dynamic range gives a negative slot that IsPointLive
// can refuse: 8580 gives slot 4, 8575 gives -1.
int32_t SlotOf(uint16_t index) {
    return static_cast<int32_t>(index) - DynamicPointPool::kFirstIndex;
}

// The scene a body's points are made in: a sub-body's is its root's. Null when it cannot be used.
const SceneBody* UsableBody(const SceneBody* body) {
    if (body == nullptr) return nullptr;
    // Goes up one step only, so the root itself must carry the scene. A sub-body without a root is
    // refused by the next check.
    if ((body->descriptorFlags & SceneBody::kSubBody) != 0) body = body->root;
    if (body == nullptr || body->scene == nullptr) return nullptr;
    if (body->scene->tearingDown != 0 || body->scene->disabled != 0) return nullptr;
    return body;
}

// Takes the position into the scene's own frame and calls the point moving when the scene query
// there returns 0. Negating x, y and z inverts the rotation only while the quaternion has unit
// length. Bodies without kMayMove, or with a count of 1 or less, skip the query and give static
// points.
bool IsOnMovingGround(const SceneBody* body, const Vec4& position) {
    if ((body->descriptorFlags & SceneBody::kMayMove) == 0 || body->count <= 1) return false;
    const Transform& frame = body->scene->frame;
    Transform inverse;
    inverse.rotation = {-frame.rotation.x, -frame.rotation.y, -frame.rotation.z, frame.rotation.w};
    const Vec4 local = Transform::Rotate(&inverse, position - frame.position);
    return SceneBodies::QueryScene(body->scene, local) == 0;
}

// Adds the point with the dynamic lock held by the caller.
uint16_t AddPoint(DynamicPointPool* pool, const Vec4& position, const SceneBody* body) {
    const SceneBody* usable = UsableBody(body);
    if (usable == nullptr) return kNoPoint;
    const bool moving = IsOnMovingGround(usable, position);
    PointEntry entry{};
    entry.descriptor = moving ? kMovingKind : kStaticKind;
    entry.position = position;
    entry.standing = position;
    entry.objectId = usable->objectId;
    entry.contextFlag = SceneBodies::CurrentContextFlag();
    entry.data.position = position;
    PointTable* table = GetPointTable();
    // The table chooses the index and the slot follows from it, so the slot is written only after
    // the table has accepted the entry; a refusal leaves the pool unchanged.
    const uint16_t index = PointTable::AddDynamic(table, entry);
    if (index == kNoPoint) return kNoPoint;
    if (moving) PointTable::SetMoving(table, index, true);
    DynamicPointPool::Slot& slot = pool->slots[SlotOf(index)];
    slot.state = DynamicPointPool::kInUse;
    slot.stamp = Now(pool);
    return index;
}

bool UsedByInteraction(uint16_t index, const InteractionRecord* records, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (records[i].pointId == index) return true;
    }
    return false;
}

}  // namespace

void DynamicPointPool::Init(DynamicPointPool* pool) {
    FrameState* clock = GetFrameState();
    if (clock == nullptr)
        AssertFailAtLine("clock != nullptr", "the clock service must exist", kMissingClockLine);
    pool->clock = &clock->time;
    PointTable::RegisterDynamicSource(GetPointTable(), pool);
}

uint16_t DynamicPointPool::CreatePoint(DynamicPointPool* pool, const Vec4& position, const SceneBody* body) {
    PointTable* table = GetPointTable();
    table->dynamicLock.LockExclusive();
    const uint16_t index = AddPoint(pool, position, body);
    table->dynamicLock.UnlockExclusive();
    return index;
}

void DynamicPointPool::FreePoint(DynamicPointPool* pool, int32_t slot, int32_t removalArgument) {
    if (slot < 0 || slot >= kSlots) return;
    PointTable::Remove(GetPointTable(), static_cast<uint16_t>(kFirstIndex + slot), removalArgument);
    pool->slots[slot].state = kFree;
}

bool DynamicPointPool::IsPointLive(const DynamicPointPool* pool, uint16_t index) {
    const int32_t slot = SlotOf(index);
    return slot >= 0 && slot < kSlots && pool->slots[slot].state != kFree;
}

int32_t DynamicPointPool::CollectPoints(const DynamicPointPool* pool, uint16_t* out, int32_t max,
                                        uint32_t flags, const NavigationAgent* agent) {
    int32_t count = 0;
    for (int32_t slot = 0; slot < kSlots && count < max; ++slot) {
        if (pool->slots[slot].state == kFree) continue;
        const auto index = static_cast<uint16_t>(kFirstIndex + slot);
        if ((flags & 1u) != 0) {
            const PointEntry* entry = PointTable::Find(GetPointTable(), index);
            // With bit 0 set, a point missing from the table or a null agent drops the slot, so a
            // call without an agent lists nothing.
            if (entry == nullptr || agent == nullptr ||
                !NavigationAgent::Projects(agent, entry->standing, 0.0f))
                continue;
        }
        out[count++] = index;
    }
    return count;
}

namespace {

// The refresh with the dynamic lock held: the gate, the ageing and the new points see one state
// of the slots, whichever job runs the query, and expiry never reads a slot half aged.
void RefreshLocked(DynamicPointPool* pool, bool near) {
    const GameTime now = Now(pool);
    const WorldEntity* player = GetPlayerCharacter();
    // After Reset the last refresh time is 0, so this also holds back refreshes until the clock
    // has passed 90 s.
    if (now - pool->lastRefreshTime <= DynamicPointPool::kRefreshInterval || player == nullptr) return;
    const uint64_t refreshProfileStart = ProfileScope::Begin(&g_refreshProfile);
    const Transform& transform = player->transform;
    const SceneBody* body = SceneBodies::Of(player);
    if (DistanceSquared3(transform.position, pool->lastRefreshPosition) < kRefreshMoveSquared ||
        UsableBody(body) == nullptr) {
        ProfileScope::End(&g_refreshProfile, refreshProfileStart);
        return;
    }
    // Ageing comes before the probes so that the points added below stay in use. Slots that are
    // already aged keep their stamp, so their expiry age counts from the refresh that first aged
    // them.
    for (DynamicPointPool::Slot& slot : pool->slots) {
        if (slot.state != DynamicPointPool::kInUse) continue;
        slot.state = DynamicPointPool::kAged;
        slot.stamp = now;
    }
    const float length = near ? kNearProbeLength : kFarProbeLength;
    for (int32_t i = 0; i < kProbeDirections; ++i) {
        const float angle = kProbeAngleStep * static_cast<float>(i);
        // Direction i in the character's local horizontal plane: i = 2 gives 90 degrees and about
        // (1, 0, 0), which the character's rotation then turns into world space.
        const Vec4 turned = {std::sin(angle), 0.0f, std::cos(angle), 0.0f};
        const Vec4 offset = Transform::Rotate(&transform, turned) * length;
        ProbeHit hit;
        if (!SpatialScene::CastNearest(transform.position, transform.position + offset, kProbeFilter, body,
                                       &hit))
            continue;
        if ((hit.surfaceKind & kFlaggedSurface) != 0) continue;
        // The hit lies at its fraction of the probe: 0.4 on the 10-unit probe puts the point 4
        // units from the character.
        Vec4 point = transform.position + offset * hit.fraction;
        point.w = 1.0f;
        if (AddPoint(pool, point, static_cast<const SceneBody*>(hit.object)) == kNoPoint) continue;
        // Written only once a point was added, so a refresh whose probes all come to nothing
        // leaves the gate open and the next call tries again.
        pool->lastRefreshTime = now;
        pool->lastRefreshPosition = transform.position;
    }
    ProfileScope::End(&g_refreshProfile, refreshProfileStart);
}

}  // namespace

void DynamicPointPool::RefreshAroundPlayer(DynamicPointPool* pool, bool near) {
    PointTable* table = GetPointTable();
    table->dynamicLock.LockExclusive();
    RefreshLocked(pool, near);
    table->dynamicLock.UnlockExclusive();
}

void DynamicPointPool::ExpireStale(DynamicPointPool* pool) {
    InteractionRecord records[kInteractionRecords];
    int32_t count = 0;
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        // Gathered before the dynamic lock is taken, which keeps the hold short. Without a manager
        // the count stays 0 and age alone decides.
        count = WorldEntityManager::GatherHeldInteractionRecords(manager, records, kInteractionRecords,
                                                                 EntityHandle{}, 255);
    }
    const uint64_t expireProfileStart = ProfileScope::Begin(&g_expireProfile);
    PointTable* table = GetPointTable();
    table->dynamicLock.LockExclusive();
    const GameTime now = Now(pool);
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        const Slot& record = pool->slots[slot];
        if (record.state == kInUse || record.state == kFree) continue;
        if (record.state != kAged) {
            // The lock and the profile scope are closed first, so the failure is not reported with
            // the dynamic lock still held.
            table->dynamicLock.UnlockExclusive();
            ProfileScope::End(&g_expireProfile, expireProfileStart);
            AssertFail("state is 0, 1 or 2", "a dynamic point slot holds an unknown state");
        }
        const auto index = static_cast<uint16_t>(kFirstIndex + slot);
        if (now - record.stamp > kExpiryAge && !UsedByInteraction(index, records, count))
            FreePoint(pool, slot, 0);
    }
    table->dynamicLock.UnlockExclusive();
    ProfileScope::End(&g_expireProfile, expireProfileStart);
}

void DynamicPointPool::Reset(DynamicPointPool* pool) {
    *pool = DynamicPointPool{};
    // The cleared pool has state 0 in its slots, which means in use, so they have to be marked
    // free explicitly.
    for (Slot& slot : pool->slots) slot = {0, kFree};
}

DynamicPointPool* GetDynamicPointPool() {
    // The initialiser of a local static runs once, on the first call, even when several threads
    // arrive together, so no caller gets the pool before its slots are free.
    static const bool reset = (DynamicPointPool::Reset(&g_pool), true);
    (void)reset;
    return &g_pool;
}
