/*
 * Keeps the family's entities in numbered slots and drives their shared frame work. The slot table
 * holds the records, and the registry's occupancy bits mark the slots taken through Register;
 * walks follow those bits with a cursor and reach an entity through its handle. Update steps the
 * entities on jobs, while FrameTasks rebuilds the proxy set, gives some entities a round-robin
 * step and sends the proximity alert. Update and RebuildProxySet both take proxyMutex before the
 * shared lock, an order that new code must keep. The view tests read the planes that Update last
 * captured.
 */
#include "families/entity/family_a_registry.h"
#include "families/entity/family_a_run_counts.h"
#include "families/script/family_a_group_registry.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/actors/family_a_engine_table.h"
#include "engine/actors/family_a_slot_table.h"
#include "engine/core/assert.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/navigation_objects.h"
#include "engine/players/player_roster.h"
#include "engine/render/debug_draw.h"
#include "engine/render/view_frustum.h"
#include "engine/world/developer_selection.h"
#include "engine/world/engine_controller.h"
#include "engine/world/object_notifier.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_gather_list.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/steering/family_a_steering.h"
#include "options/frame_state.h"
#include "options/team_index.h"

namespace {

// The update jobs go into this band of the job queues, on any worker.
constexpr uint8_t kUpdateJobQueue = 6;
constexpr uint64_t kAnyWorker = ~uint64_t{0};
constexpr int32_t kUpdateJobPriority = 3;
constexpr size_t kFrameAlignment = 64;
// The proxy set's rebuild groups proxies in leaves of 8 under a depth limit of 21.
constexpr int32_t kProxyLeafSize = 8;
constexpr int32_t kProxyMaxDepth = 21;
// The sphere-query helper: mode 2 over cells of this size, spheres up to this radius.
constexpr float kHelperCellSize = 8.0f;
constexpr float kHelperMaxRadius = 64.0f;
// Debug marks of a gather's second group and its sphere.
constexpr float kGatherMarkerSize = 0.2f;
constexpr uint32_t kGatherKept = 0xff00ff00;
constexpr uint32_t kGatherOutside = 0xff0000ff;
constexpr uint32_t kGatherUnsized = 0xff0080ff;
constexpr uint32_t kGatherSphere = 0xffff00ff;
// The watched player's proximity alert and its debug colours.
constexpr uint64_t kWatchAlertMessage = 0xbab8a56adc34c47c;
constexpr int32_t kWatchGatherCapacity = 128;
constexpr uint8_t kWatchReachFlag = 0x02;  // flagsE: the entity hears the alert out to the reach
constexpr uint32_t kWatchValueColour = 0xffffff00;
constexpr uint32_t kWatchReachColour = 0xffff00ff;
constexpr uint32_t kWatchNearColour = 0xff00ffff;
constexpr uint32_t kWatchFarColour = 0xff7f7f7f;
// Where and how the captured side planes are drawn.
constexpr float kPlaneDrawDistance = 10.0f;
constexpr float kPlaneDrawSize = 2.0f;
constexpr uint32_t kPlaneDrawColour = 0xff00ffffu;
constexpr float kMaxViewDistance = 100000.0f;

FamilyARegistry g_registry;
ProfileRecord g_rebuildProfile{"FamilyARegistry::RebuildProxySet"};

// Lives on the stack of UpdateEntities and is shared by its jobs, so it must outlast them. The
// jobs change no field but the counter.
struct UpdateContext {
    FamilyAEntity** entities;
    std::atomic<int32_t> remaining;
    ProxySet* proxySet;
};

// Slot 70 is bit 6 of word 1. The shift binds tighter than the mask, so the expression needs no
// further brackets.
bool BitSet(const uint64_t* words, int32_t slot) {
    return (words[slot / 64] >> (slot % 64) & 1u) != 0;
}

// The slot's entity while its handle resolves to a live family-A entity; the touched byte is
// set only when asked (a walk uses the entity).
FamilyAEntity* LiveEntityAt(int32_t slot, bool touch) {
    const EntityHandle handle = FamilyASlotTable::GetHandle(GetFamilyASlotTable(), slot);
    WorldEntity* entity = touch ? handle.ResolveAndTouch() : handle.Resolve();
    return FamilyAEntity::Cast(entity);
}

// A missing clock reads as a zero step, which makes StepRoundRobin do nothing.
GameTime FrameStepTime() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->timeStep : 0;
}

// While the view is frozen, or when there is no current view, the planes of the last capture stay
// in force for the view tests.
void CaptureView(FamilyARegistry* registry) {
    if (registry->freezeView != 0) return;
    const ViewRecord* view = GetCurrentView();
    if (view == nullptr) return;
    ViewFrustum frustum;
    ViewFrustum::FromView(&frustum, view);
    for (int32_t i = 0; i < ViewFrustum::kSideCount; ++i) registry->viewPlanes[i] = frustum.planes[i];
    // Index 4 is where IsBeyondFarPlane looks for the far plane.
    registry->viewPlanes[4] = frustum.planes[ViewFrustum::kFar];
    registry->viewPosition = view->position;
    registry->viewDirection = view->forward;
}

void DrawViewPlanes(const FamilyARegistry* registry) {
    if (registry->drawViewPlanes == 0) return;
    // All lines start at one point 10 units ahead of the captured view position, so with a frozen
    // view they stay in place while the camera moves.
    const Vec4 at = registry->viewPosition + registry->viewDirection * kPlaneDrawDistance;
    for (int32_t i = 0; i < ViewFrustum::kSideCount; ++i) {
        const Vec4& plane = registry->viewPlanes[i];
        const Vec4 normal = {plane.x, plane.y, plane.z, 0.0f};
        DebugDraw::Line(at, at + normal * kPlaneDrawSize, kPlaneDrawColour);
    }
}

void RunPendingAction(FamilyARegistry* registry) {
    if (registry->pendingAction == 0) return;
    // Cleared before the checks, so a request made without a suitable selected entity is dropped
    // and not tried again next frame.
    registry->pendingAction = 0;
    const DebugContext* context = GetDebugContext();
    if (context->selectionCount < 1) return;
    FamilyAEntity* entity = FamilyAEntity::Cast(World::FindEntityById(context->selection[0]));
    if (entity == nullptr || entity->motionController == nullptr) return;
    FamilyAMotionController::RequestReaction(entity->motionController, registry->pendingActionValue);
}

// Each job claims indices from the shared counter until it runs out, so a job with cheap entities
// simply takes more of them. With three entities the claims give 2, 1 and 0, and a job that draws
// a negative index ends.
void UpdateJob(uint64_t argument) {
    auto* context = reinterpret_cast<UpdateContext*>(argument);
    // fetch_sub returns the value before the subtraction, hence the extra 1. Relaxed order is
    // enough, as the counter only has to hand out distinct indices; the array was filled before
    // the jobs were kicked.
    for (int32_t index = context->remaining.fetch_sub(1, std::memory_order_relaxed) - 1; index >= 0;
         index = context->remaining.fetch_sub(1, std::memory_order_relaxed) - 1) {
        FamilyAEntity* entity = context->entities[index];
        // The proxy is refreshed before the entity takes its step in the same job.
        ProxySet::Refresh(entity->renderProxy, context->proxySet, 0);
        FamilyAEntity::FrameStep(entity);
    }
}

// Updates every live entity on the six jobs under `lock` shared. False (nothing updated, the
// lock released) when fewer live entities are found than occupancy bits are set.
bool UpdateEntities(FamilyARegistry* registry, int32_t count) {
    registry->lock.LockShared();
    const HeapTag frameHeap = {FamilyARegistry::kFrameHeap, 0};
    const size_t arrayBytes = sizeof(FamilyAEntity*) * static_cast<size_t>(count);
    auto** entities =
        static_cast<FamilyAEntity**>(MemAllocTaggedAligned(arrayBytes, &frameHeap, kFrameAlignment));
    const size_t jobBytes = sizeof(JobDescriptor) * FamilyARegistry::kUpdateJobs;
    auto* jobs = static_cast<JobDescriptor*>(MemAllocTaggedAligned(jobBytes, &frameHeap, kFrameAlignment));
    // Returns true although nothing was updated: false is kept for the slot mismatch, which Update
    // reports. The shared lock is released on this path too.
    if (entities == nullptr || jobs == nullptr) {
        MemFreeTagged(entities, arrayBytes, &frameHeap, kFrameAlignment);
        MemFreeTagged(jobs, jobBytes, &frameHeap, kFrameAlignment);
        registry->lock.UnlockShared();
        return true;
    }
    int32_t stored = 0;
    FamilyARegistryCursor cursor;
    for (FamilyARegistryCursor::Begin(&cursor, registry->occupancy); cursor.slot < FamilyARegistry::kCapacity;
         FamilyARegistryCursor::Next(&cursor)) {
        if (FamilyAEntity* entity = LiveEntityAt(cursor.slot, true)) entities[stored++] = entity;
    }
    // Checked before any job starts, so on a mismatch no entity has been stepped.
    if (stored != count) {
        MemFreeTagged(jobs, jobBytes, &frameHeap, kFrameAlignment);
        MemFreeTagged(entities, arrayBytes, &frameHeap, kFrameAlignment);
        registry->lock.UnlockShared();
        return false;
    }

    FamilyARunCounts::NoteFrame();
    UpdateContext context{entities, {stored}, &registry->proxySet};
    for (int32_t i = 0; i < FamilyARegistry::kUpdateJobs; ++i) {
        // The frame heap gives raw memory, so each descriptor is constructed in place before it is
        // prepared.
        new (&jobs[i]) JobDescriptor{};
        PrepareJob(&jobs[i], &UpdateJob, reinterpret_cast<uint64_t>(&context));
    }
    JobCounter* counter = nullptr;
    KickJob(jobs, FamilyARegistry::kUpdateJobs, &counter, kUpdateJobQueue, kAnyWorker, kUpdateJobPriority);
    // The jobs use the context on this stack and the arrays freed below, so nothing after this
    // line may move ahead of the wait.
    WaitAndReleaseCounter(&counter);

    MemFreeTagged(jobs, jobBytes, &frameHeap, kFrameAlignment);
    MemFreeTagged(entities, arrayBytes, &frameHeap, kFrameAlignment);
    registry->lock.UnlockShared();
    return true;
}

// Destroys the live family-A entity of every occupied slot and empties the slot; the walk
// reads each entity through its handle, so a slot whose entity is gone is only emptied.
void DestroyRegistered(FamilyARegistry* registry) {
    FamilyARegistryCursor cursor;
    for (FamilyARegistryCursor::Begin(&cursor, registry->occupancy); cursor.slot < FamilyARegistry::kCapacity;
         FamilyARegistryCursor::Next(&cursor)) {
        if (FamilyAEntity* entity = LiveEntityAt(cursor.slot, false)) Entity::Destroy(entity);
        FamilyARegistry::Unregister(0, cursor.slot);
    }
    // The walk has already cleared the slots it visited; this also drops a bit that was set behind
    // the cursor meanwhile.
    std::memset(registry->occupancy, 0, sizeof(registry->occupancy));
    FamilyASlotTable::Finish(GetFamilyASlotTable());
}

// Takes proxyMutex itself. RebuildProxySet already holds that mutex and therefore calls
// ProxySet::Reset directly.
void ResetProxySet(FamilyARegistry* registry) {
    registry->proxyMutex.Lock();
    ProxySet::Reset(&registry->proxySet);
    registry->proxyMutex.Unlock();
}

// Frees the block with the size and the alignment of 16 it was allocated with. Clearing the fields
// makes a second call do nothing.
void ReleaseSetUpBlock(FamilyARegistry* registry) {
    if (registry->setUpBlock == nullptr) return;
    const int32_t heapId = FamilyARegistry::kSetUpHeap;
    if (Allocator* heap = HeapRegistry::Get(&heapId))
        heap->Free(registry->setUpBlock, registry->setUpBlockSize, 16);
    registry->setUpBlock = nullptr;
    registry->setUpBlockSize = 0;
}

}  // namespace

// Finds the first set bit, skipping empty words. With no bit set at all the slot becomes the
// capacity, which is the value the loops test for.
void FamilyARegistryCursor::Begin(FamilyARegistryCursor* cursor, const uint64_t* bits) {
    *cursor = {bits, bits[0], FamilyARegistry::kWords, FamilyARegistry::kCapacity, 0, 0};
    while (cursor->word == 0 && ++cursor->wordIndex < cursor->wordCount)
        cursor->word = bits[cursor->wordIndex];
    cursor->slot = cursor->wordIndex < cursor->wordCount
                       ? cursor->wordIndex * 64 + std::countr_zero(cursor->word)
                       : cursor->end;
}

// Clears the lowest set bit of the copied word, as 0b1100 becomes 0b1000, then moves to later
// words once it is empty. Bits changed in the current word after it was copied go unnoticed, so
// callers still have to check that the slot's entity is live.
void FamilyARegistryCursor::Next(FamilyARegistryCursor* cursor) {
    cursor->word &= cursor->word - 1;
    while (cursor->word == 0 && ++cursor->wordIndex < cursor->wordCount)
        cursor->word = cursor->bits[cursor->wordIndex];
    cursor->slot = cursor->wordIndex < cursor->wordCount
                       ? cursor->wordIndex * 64 + std::countr_zero(cursor->word)
                       : cursor->end;
}

// Gives null for a slot whose handle no longer resolves to an entity of this family. It marks the
// entity as touched, so it is meant for callers that go on to use it.
FamilyAEntity* FamilyARegistryEntityAt(const FamilyARegistry* /*registry*/, int32_t slot) {
    return LiveEntityAt(slot, true);
}

// Sets the starting values that are not left to the members themselves. It runs once, from the
// first call of GetFamilyARegistry.
void FamilyARegistry::Construct(FamilyARegistry* registry) {
    ProxySet::Reset(&registry->proxySet);
    registry->watchList = FamilyAWatchList{};
    registry->steering = FamilyASteeringSwitches{};
    registry->spawnLimit = -1;
    registry->debugLimit = -1;
    registry->restInterval = 1.0f / 15.0f;
    // Below every slot number, so the first round-robin pass starts at the lowest live slot.
    registry->roundRobinSlot = -1;
}

// Prepares the registry inside a linear heap laid over one block. A region size of zero leaves
// everything as it was, including the block of an earlier set-up. Otherwise that block is freed
// before the new one is allocated, and if the allocation fails the function stops there.
void FamilyARegistry::SetUp(FamilyARegistry* registry) {
    const size_t size = GetMemoryRegionSize(kRegion);
    if (size == 0) return;
    ReleaseSetUpBlock(registry);
    void* block = AllocateFromHeap(size, &kSetUpHeap, 16);
    if (block == nullptr) return;
    registry->setUpBlock = block;
    registry->setUpBlockSize = size;
    LinearHeap scoped("family A set-up");
    scoped.Init(block, size);
    // The scope must be popped before the linear heap is destroyed, or it would still name a heap
    // that has ended. The block itself stays in setUpBlock until the next SetUp or Release.
    HeapScope::Push(&scoped);

    // Entities are destroyed while the slot table still names them; a reset table names none.
    DestroyRegistered(registry);
    FamilyASlotTable::Reset(GetFamilyASlotTable());
    ResetProxySet(registry);
    FamilyASlotTable::Finish(GetFamilyASlotTable());
    ConfigureFamilyASpatialHelper(2, 0, 0, kHelperCellSize, kHelperMaxRadius, 1);
    FamilyASteering::StartUp();
    InitFamilyAEngineTable(GetFamilyAEngineTable());
    // From here on, engine events and navigation removals reach the two static handlers near the
    // end of the file.
    ObjectNotifier::Register(&OnEngineEvent);
    NavigationObjects::RegisterRemovalCallback(&OnObjectRemoved);

    HeapScope::Pop();
    scoped.Destroy();
}

// Gives back the set-up block alone; entities and proxies are left to DestroyAll.
void FamilyARegistry::Release(FamilyARegistry* registry) {
    ReleaseSetUpBlock(registry);
}

// Holds proxyMutex from BeginFrame to EndFrame, as the jobs refresh proxies in the set between the
// two. The view is captured before the entities step, so view tests made during their steps see
// this frame's planes unless the view is frozen.
void FamilyARegistry::Update(FamilyARegistry* registry) {
    registry->proxyMutex.Lock();
    ProxySet::BeginFrame(&registry->proxySet);
    CaptureView(registry);
    DrawViewPlanes(registry);
    RunPendingAction(registry);
    const int32_t count = Count(registry);
    // With no occupied slot there is nothing to allocate or kick. The result is kept and checked
    // further down, after the frame is ended and the mutex released.
    const bool whole = count == 0 || UpdateEntities(registry, count);
    ProxySet::EndFrame(&registry->proxySet);
    registry->proxyMutex.Unlock();
    // An occupancy bit whose entity is gone means an entity left without unregistering.
    Check(whole, "stored == count", "a registered family-A slot holds no live entity");
}

// The proxy rebuild runs even without a clock, and StepRoundRobin tests the time step itself. The
// alert and the group update need a positive frame step, so they rest while time stands still.
void FamilyARegistry::FrameTasks(FamilyARegistry* registry) {
    RebuildProxySet(registry);
    StepRoundRobin(registry);
    const FrameState* clock = GetFrameState();
    if (clock == nullptr || clock->frameStepSeconds <= 0.0f) return;
    AlertWatchedProximity(registry);
    FamilyAGroupRegistry::Update(FamilyAGroupRegistry::Get());
}

// Builds the set anew from the live entities. While the set is suspended it is emptied on each
// call instead, so no old proxies stay in it.
void FamilyARegistry::RebuildProxySet(FamilyARegistry* registry) {
    registry->proxyMutex.Lock();
    if (registry->suspendProxySet != 0) {
        ProxySet::Reset(&registry->proxySet);
        registry->proxyMutex.Unlock();
        return;
    }
    const uint64_t rebuildProfileStart = ProfileScope::Begin(&g_rebuildProfile);
    // This counts occupied slots, whereas the walk adds live entities only, so fewer proxies than
    // announced may follow.
    ProxySet::BeginRebuild(&registry->proxySet, Count(registry));
    registry->lock.LockShared();
    FamilyARegistryCursor cursor;
    for (FamilyARegistryCursor::Begin(&cursor, registry->occupancy); cursor.slot < kCapacity;
         FamilyARegistryCursor::Next(&cursor)) {
        if (FamilyAEntity* entity = LiveEntityAt(cursor.slot, true))
            ProxySet::Add(&registry->proxySet, entity->renderProxy);
    }
    // Pushed for FinishRebuild alone, so the Add calls above run without this heap scope.
    HeapScope::Push(&kFrameHeap);
    ProxySet::FinishRebuild(&registry->proxySet, kProxyLeafSize, kProxyMaxDepth);
    HeapScope::Pop();
    registry->lock.UnlockShared();
    ProfileScope::End(&g_rebuildProfile, rebuildProfileStart);
    registry->proxyMutex.Unlock();
}

// Spreads a costly step over frames: each call goes on after the slot where the last one stopped
// and makes a limited number of steps. Nothing happens when the time step is zero.
void FamilyARegistry::StepRoundRobin(FamilyARegistry* registry) {
    if (FrameStepTime() == 0) return;
    // One eighth of the occupied slots, held between the two limits: 80 slots give 10 before the
    // limits apply.
    const int32_t budget = std::clamp(Count(registry) / 8, kRoundRobinMin, kRoundRobinMax);
    registry->lock.LockShared();
    int32_t slots[kCapacity];
    int32_t live = 0;
    FamilyARegistryCursor cursor;
    for (FamilyARegistryCursor::Begin(&cursor, registry->occupancy); cursor.slot < kCapacity;
         FamilyARegistryCursor::Next(&cursor)) {
        if (LiveEntityAt(cursor.slot, false) != nullptr) slots[live++] = cursor.slot;
    }
    // With live slots 2, 5 and 9 and the last visit at 5, the pass starts at 9 and goes on with 2
    // and 5. After a visit to 9 no slot is higher, so it starts again at 2. The remembered slot
    // need not be live any more.
    int32_t start = 0;
    while (start < live && slots[start] <= registry->roundRobinSlot) ++start;
    if (start == live) start = 0;
    int32_t calls = 0;
    for (int32_t k = 0; k < live && calls < budget; ++k) {
        const int32_t slot = slots[(start + k) % live];
        // Looked up again because a step made earlier in this loop may have ended the entity.
        FamilyAEntity* entity = LiveEntityAt(slot, true);
        // Stored before the flag test, so the next pass goes on after the last slot visited, not
        // the last one stepped. Entities without the flag use up none of the budget.
        registry->roundRobinSlot = slot;
        if (entity == nullptr || entity->roundRobinFlag == 0) continue;
        entity->RoundRobinStep(0);
        FamilyARunCounts::NoteRoundRobin();
        ++calls;
    }
    registry->lock.UnlockShared();
}

// The set-up block is kept, so this can run between set-ups without calling Release.
void FamilyARegistry::DestroyAll(FamilyARegistry* registry) {
    ResetProxySet(registry);
    DestroyRegistered(registry);
}

// Puts the entity in the slot table first and marks the bit only when it got a slot. The record
// starts without a team. On failure outSlot holds the invalid slot and the registry is unchanged.
int32_t* FamilyARegistry::Register(int32_t* outSlot, FamilyAEntity* entity, uint32_t value, float radius) {
    *outSlot =
        FamilyASlotTable::Insert(GetFamilyASlotTable(), entity, value, radius, FamilyASlotTable::kNoTeam);
    if (*outSlot == FamilyASlotTable::kInvalidSlot) return outSlot;
    GetFamilyARegistry()->occupancy[*outSlot / 64] |= uint64_t{1} << (*outSlot % 64);
    FamilyARunCounts::NoteRegistered();
    return outSlot;
}

// The primary player's key is answered from the roster without a walk, and gives null when that
// player is not an entity of this family. Other keys are compared slot by slot, so if two entities
// share a script id, the one in the lower slot is returned.
FamilyAEntity* FamilyARegistry::FindByScriptId(const FamilyARegistry* registry, uint64_t key) {
    if (key == kPrimaryPlayerKey) {
        const PlayerRosterEntry* player = PlayerRoster::Get(PlayerRoster::kPrimary);
        return player != nullptr ? FamilyAEntity::Cast(player->entity.Resolve()) : nullptr;
    }
    for (int32_t w = 0; w < kWords; ++w) {
        for (uint64_t bits = registry->occupancy[w]; bits != 0; bits &= bits - 1) {
            FamilyAEntity* entity = FamilyAEntity::Cast(
                FamilyASlotTable::GetEntity(GetFamilyASlotTable(), w * 64 + std::countr_zero(bits)));
            if (entity != nullptr && entity->scriptId == key) return entity;
        }
    }
    return nullptr;
}

// Asks the slot table directly, without testing the registry's own occupancy bit.
FamilyAEntity* FamilyARegistry::EntityAtSlot(int32_t slot) {
    return FamilyAEntity::Cast(FamilyASlotTable::GetEntity(GetFamilyASlotTable(), slot));
}

// Walks the table's used bits, not the registry's, so records inserted by other means are searched
// too. The first record with the key settles the answer: if its entity is not of this family, the
// result is null and the search ends.
FamilyAEntity* FamilyARegistry::EntityAtKey(uint64_t key) {
    if (static_cast<int64_t>(key) == FamilyASlotTable::kInvalidSlot) return nullptr;
    const FamilyASlotTable* table = GetFamilyASlotTable();
    for (int32_t w = 0; w < FamilyASlotTable::kWords; ++w) {
        for (uint64_t bits = table->used[w]; bits != 0; bits &= bits - 1) {
            const FamilyASlotRecord* record =
                FamilyASlotTable::GetRecord(table, w * 64 + std::countr_zero(bits));
            if (record != nullptr && record->key == key) return FamilyAEntity::Cast(record->entity);
        }
    }
    return nullptr;
}

// Finds the closest entity whose team passes the relation test against the given one. The entity
// itself and recently claimed ones are passed over. Null means that none qualified or that there
// is no spatial helper.
FamilyAEntity* FamilyARegistry::FindNearest(const FamilyAEntity* entity, float radius) {
    if (entity == nullptr || GetFamilyASpatialHelper() == nullptr) return nullptr;
    FamilyARegistry* registry = GetFamilyARegistry();
    FamilyASlotMask mask;
    FamilyASlotTable::QuerySphere(GetFamilyASlotTable(), entity->transform.position, radius, &mask);
    // Starting from the squared radius makes one comparison serve as both range test and minimum.
    // With radius 10 the bound is 100; an entity at squared distance 64 lowers it to 64, and a
    // later one at 81 is refused. Equal distances keep the earlier slot.
    float best = radius * radius;
    FamilyAEntity* result = nullptr;
    for (int32_t w = 0; w < FamilyASlotTable::kWords; ++w) {
        // The intersection leaves out table slots that were not taken through Register.
        for (uint64_t bits = mask.words[w] & registry->occupancy[w]; bits != 0; bits &= bits - 1) {
            FamilyAEntity* other = FamilyARegistryEntityAt(registry, w * 64 + std::countr_zero(bits));
            if (other == nullptr || other == entity || FamilyAEntity::IsRecentlyClaimed(other)) continue;
            if (!TeamRelations::Test(TeamRelations::GetTable(), entity->team, other->team)) continue;
            const float d = DistanceSquared3(entity->transform.position, other->transform.position);
            if (d < best) {
                best = d;
                result = other;
            }
        }
    }
    return result;
}

namespace {

// A view of the caller's array, so the fixed-size gather list and the larger local array of the
// proximity alert can share one routine.
struct GatherOut {
    FamilyAGatherEntry* entries;
    int32_t capacity;
    int32_t countA;
    int32_t countB;
};

// Fills one array with two groups: first the records whose team passes the relation test, then the
// others. The second group starts at countA. Both share the capacity and the first has precedence:
// with capacity 4 and three related records, one place is left for the rest.
int32_t GatherInto(FamilyASlotTable* table, GatherOut* list, uint8_t team, int32_t ownSlot,
                   const Vec4& position, float radius, bool includeZeroRadius, bool draw) {
    // Held over both passes, because they divide the same records between them.
    table->lock.Lock();
    FamilyASlotMask mask;
    FamilyASlotTable::QuerySphere(table, position, radius, &mask);
    const TeamRelationTable* relations = TeamRelations::GetTable();
    const int32_t capacity = std::max(list->capacity, 0);
    const float radiusSquared = radius * radius;
    // The query's mask may name slots outside the sphere, so the exact distance is tested here. A
    // record exactly on the radius is outside.
    const auto inside = [&](const FamilyASlotRecord* record) {
        return DistanceSquared3(record->position, position) < radiusSquared;
    };
    // Records whose radius is not above zero pass only when the caller asks for them.
    const auto sized = [&](const FamilyASlotRecord* record) {
        return includeZeroRadius || record->radius > 0.0f;
    };
    const auto copy = [&](const FamilyASlotRecord* record, int32_t at) {
        list->entries[at] = FamilyAGatherEntry{record->position, record->velocity, record->handle,
                                               record->key, record->radius};
    };
    list->countA = 0;
    list->countB = 0;
    // Without a team there is no relation to test, so this pass is skipped and every record falls
    // to the second one.
    for (int32_t w = 0; w < FamilyASlotTable::kWords && team != FamilyASlotTable::kNoTeam; ++w) {
        for (uint64_t bits = mask.words[w]; bits != 0 && list->countA < capacity; bits &= bits - 1) {
            const int32_t slot = w * 64 + std::countr_zero(bits);
            const FamilyASlotRecord* record = FamilyASlotTable::GetRecord(table, slot);
            if (slot == ownSlot || record == nullptr) continue;
            if (!TeamRelations::Test(relations, team, record->team) || !inside(record) || !sized(record))
                continue;
            copy(record, list->countA);
            list->countA += 1;
        }
    }
    for (int32_t w = 0; w < FamilyASlotTable::kWords; ++w) {
        for (uint64_t bits = mask.words[w]; bits != 0 && list->countA + list->countB < capacity;
             bits &= bits - 1) {
            const int32_t slot = w * 64 + std::countr_zero(bits);
            const FamilyASlotRecord* record = FamilyASlotTable::GetRecord(table, slot);
            if (slot == ownSlot || record == nullptr) continue;
            // Related records belong to the first pass, even those it refused for distance or
            // size, so they are left out here and get no debug mark either.
            if (team != FamilyASlotTable::kNoTeam && TeamRelations::Test(relations, team, record->team))
                continue;
            const bool kept = inside(record) && sized(record);
            if (draw)
                DebugDraw::Sphere(record->position, kGatherMarkerSize,
                                  kept             ? kGatherKept
                                  : inside(record) ? kGatherUnsized
                                                   : kGatherOutside);
            if (!kept) continue;
            // Written after the first group, which keeps the two groups contiguous.
            copy(record, list->countA + list->countB);
            list->countB += 1;
        }
    }
    if (draw) DebugDraw::Sphere(position, radius, kGatherSphere);
    table->lock.Unlock();
    return list->countA + list->countB;
}

}  // namespace

int32_t FamilyARegistry::GatherNear(FamilyASlotTable* table, FamilyAGatherList* list, uint8_t team,
                                    int32_t ownSlot, const Vec4& position, float radius,
                                    bool includeZeroRadius, bool draw) {
    // The capacity comes from the caller, so it is held to the size of the list's own array before
    // anything is written.
    GatherOut out{list->entries, std::clamp(list->capacity, 0, FamilyAGatherList::kCapacity), 0, 0};
    const int32_t count = GatherInto(table, &out, team, ownSlot, position, radius, includeZeroRadius, draw);
    list->countA = out.countA;
    list->countB = out.countB;
    return count;
}

// Searches on behalf of no entity: the invalid slot excludes nobody, and records of zero radius
// count. A draw value of zero or more turns the debug marks on, a negative one turns them off.
// Without the spatial helper the result is 0 and the list is not written.
int32_t FamilyARegistry::QueryInRadius(FamilyAGatherList* list, uint8_t team, const Vec4& position,
                                       float radius, float draw) {
    if (GetFamilyASpatialHelper() == nullptr) return 0;
    return GatherNear(GetFamilyASlotTable(), list, team, FamilyASlotTable::kInvalidSlot, position, radius,
                      true, draw >= 0.0f);
}

// Searches around any position on behalf of an entity, using its team and leaving out its own
// slot. Unlike QueryInRadius it refuses records of zero radius. Without the spatial helper the
// list keeps its earlier contents.
void FamilyARegistry::GatherNearForEntity(FamilyAGatherList* list, const FamilyAEntity* entity,
                                          const Vec4& position, float radius) {
    if (GetFamilyASpatialHelper() == nullptr) return;
    GatherNear(GetFamilyASlotTable(), list, entity->team, entity->registrySlot, position, radius, false,
               false);
}

// Takes the first entry that is not live or already holds this handle, so entries of ended
// entities are reused without a clean-up. False means that every entry holds some other live
// handle.
bool FamilyAWatchList::AddOrUpdate(FamilyAWatchList* list, const EntityHandle& handle, float value,
                                   float second) {
    for (int32_t i = 0; i < kCapacity; ++i) {
        const EntityHandle& held = list->handles[i];
        if (held.IsLive() && !(held == handle)) continue;
        list->handles[i] = handle;
        list->values[i] = value;
        // The reach is at least the value: value 10 with second 4 is stored as reach 10. That is
        // why AlertWatchedProximity can stop on the largest reach alone.
        list->reaches[i] = std::max(value, second);
        return true;
    }
    return false;
}

// Compares handles without asking whether they are live. False means the handle was not in the
// list.
bool FamilyAWatchList::Remove(FamilyAWatchList* list, const EntityHandle& handle) {
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (!(list->handles[i] == handle)) continue;
        list->handles[i] = EntityHandle{};
        list->values[i] = 0.0f;
        list->reaches[i] = 0.0f;
        return true;
    }
    return false;
}

// An entry counts when its handle is live and its value is above zero.
uint32_t FamilyAWatchList::CountActive(const FamilyAWatchList* list) {
    uint32_t count = 0;
    for (int32_t i = 0; i < kCapacity; ++i)
        if (list->handles[i].IsLive() && list->values[i] > 0.0f) ++count;
    return count;
}

// The two maxima are taken separately and can come from different entries: (5, 20) and (8, 9) give
// 8 and 20. With no live entry both are 0.
void FamilyAWatchList::MaxValues(const FamilyAWatchList* list, float* maxValue, float* maxReach) {
    *maxValue = 0.0f;
    *maxReach = 0.0f;
    for (int32_t i = 0; i < kCapacity; ++i) {
        if (!list->handles[i].IsLive()) continue;
        *maxValue = std::max(*maxValue, list->values[i]);
        *maxReach = std::max(*maxReach, list->reaches[i]);
    }
}

// A value of zero or less ends the watch, and the result then tells whether there was one. A
// handle that is not live is refused even for removal; its entry simply stops counting in the sums
// and maxima.
bool FamilyARegistry::SetWatch(const EntityHandle& handle, float value, float second) {
    if (!handle.IsLive()) return false;
    FamilyAWatchList* list = &GetFamilyARegistry()->watchList;
    if (value <= 0.0f) return FamilyAWatchList::Remove(list, handle);
    return FamilyAWatchList::AddOrUpdate(list, handle, value, second);
}

// Tells entities near the player character how close they are. The watch list supplies only the
// two radii; the distances are measured from the player, not from the watched entities. With no
// live entry that has a reach, the function ends at once.
void FamilyARegistry::AlertWatchedProximity(FamilyARegistry* registry) {
    float maxValue = 0.0f;
    float maxReach = 0.0f;
    FamilyAWatchList::MaxValues(&registry->watchList, &maxValue, &maxReach);
    if (maxReach <= 0.0f) return;
    uint8_t team = 0;
    GetTeamConst2(&team);
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return;
    const Vec4 p = player->transform.position;
    const bool draw = registry->drawWatchRadii != 0;
    if (draw) {
        DebugDraw::Sphere(p, maxValue, kWatchValueColour);
        DebugDraw::Sphere(p, maxReach, kWatchReachColour);
    }
    if (GetFamilyASpatialHelper() == nullptr) return;
    FamilyAGatherEntry gathered[kWatchGatherCapacity];
    GatherOut list{gathered, kWatchGatherCapacity, 0, 0};
    GatherInto(GetFamilyASlotTable(), &list, team, FamilyASlotTable::kInvalidSlot, p, maxReach, true, false);
    // Skips the first group, whose teams pass the relation test against the team read above, so
    // only the others are alerted.
    const FamilyAGatherEntry* entries = gathered + list.countA;
    for (int32_t i = 0; i < list.countB; ++i) {
        WorldEntity* entity = entries[i].handle.Resolve();
        if (entity == nullptr || entity == player) continue;
        // Measured again from the entity's present transform, since the gather compared the
        // position stored in its slot record. The two may differ, so the result can exceed the
        // gather radius.
        const float w = Distance3(p, entity->transform.position);
        // An entity of another class has no flag to read and is alerted at any distance the gather
        // let through. For this family, with value 8 and reach 20, an entity 12 away is alerted
        // only if its reach flag is set.
        float threshold = FLT_MAX;
        if (const FamilyAEntity* family = FamilyAEntity::Cast(entity))
            threshold = (family->flagsE & kWatchReachFlag) != 0 ? maxReach : maxValue;
        if (w > threshold) {
            if (draw) DebugDraw::Sphere(entity->transform.position, kGatherMarkerSize, kWatchFarColour);
            continue;
        }
        if (draw)
            DebugDraw::Sphere(entity->transform.position, kGatherMarkerSize,
                              w <= maxValue ? kWatchNearColour : kWatchReachColour);
        // The message carries the largest reach, the largest value and the distance, in that
        // order. The reply is not read.
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, kWatchAlertMessage, entity->GetHandle(),
                         TypedValue::MakeFloat(maxReach), TypedValue::MakeFloat(maxValue),
                         TypedValue::MakeFloat(w));
    }
}

// The key plays no part; the slot alone decides. A slot out of range is ignored, so it is harmless
// to pass the slot of an entity that never got one, provided it lies outside the range.
void FamilyARegistry::Unregister(uint64_t /*key*/, int32_t slot) {
    if (slot < 0 || slot >= kCapacity) return;
    FamilyASlotTable::Remove(GetFamilyASlotTable(), slot);
    GetFamilyARegistry()->occupancy[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

// The entity's registrySlot must be the one it was registered under, as it goes to the table
// unchecked.
void FamilyARegistry::UpdateSlot(FamilyAEntity* entity, uint32_t value, float radius) {
    FamilyASlotTable::Update(GetFamilyASlotTable(), entity->registrySlot, value, radius);
}

// Counts occupied slots, including those whose entity is gone. UpdateEntities relies on that to
// notice such slots.
int32_t FamilyARegistry::Count(const FamilyARegistry* registry) {
    int32_t count = 0;
    for (uint64_t word : registry->occupancy) count += std::popcount(word);
    return count;
}

EntityHandle* FamilyARegistry::HandleAtSlot(const FamilyARegistry* registry, EntityHandle* out,
                                            int32_t slot) {
    // Cleared first, so a slot that is out of range, free or without a live entity gives an empty
    // handle.
    out->Clear();
    if (slot < 0 || slot >= kCapacity || !BitSet(registry->occupancy, slot)) return out;
    if (FamilyAEntity* entity = LiveEntityAt(slot, true)) *out = entity->GetHandle();
    return out;
}

// The normals point into the view, and the radius in w is added to the signed distance. For a
// plane through the origin facing +x, a centre at x = -3 with radius 2 gives -1 and is outside;
// radius 4 gives 1 and still reaches in.
bool FamilyARegistry::IsSphereInView(const FamilyARegistry* registry, const Vec4& sphere) {
    for (const Vec4& plane : registry->viewPlanes) {
        // Adding +0 turns a -0 sum into +0, so only a truly negative side reads as outside.
        const float side =
            plane.x * sphere.x + plane.y * sphere.y + plane.z * sphere.z + plane.w + sphere.w + 0.0f;
        if (std::signbit(side)) return false;
    }
    return true;
}

// One unit of slack is added to the radius. A centre 5 behind the far plane with radius 3 gives -1
// and is beyond it; with radius 4 the sum is 0, which does not count as beyond.
bool FamilyARegistry::IsBeyondFarPlane(const FamilyARegistry* registry, const Vec4& sphere) {
    const Vec4& plane = registry->viewPlanes[4];
    const float side =
        plane.x * sphere.x + plane.y * sphere.y + plane.z * sphere.z + plane.w + sphere.w + 1.0f;
    return std::signbit(side);
}

// Tests a range of the five planes with a separate margin for each; a positive margin loosens the
// test and a negative one tightens it. The range is cut to valid indices, and an empty range gives
// true.
bool FamilyARegistry::IsSphereInsidePlanes(const FamilyARegistry* registry, const Vec4& sphere,
                                           const Vec4& margin, int32_t first, int32_t count) {
    const float lanes[4] = {margin.x, margin.y, margin.z, margin.w};
    for (int32_t i = std::max(first, 0); i < std::min(first + count, 5); ++i) {
        const Vec4& plane = registry->viewPlanes[i];
        // Margin lanes are counted from first, not from plane 0: with first 2, plane 2 uses x and
        // plane 3 uses y. The fifth plane of a full range comes round to x again.
        const float side = plane.x * sphere.x + plane.y * sphere.y + plane.z * sphere.z + plane.w + sphere.w +
                           lanes[(i - first) % 4];
        if (std::signbit(side)) return false;
    }
    return true;
}

// Distance to the sphere's surface, not its centre: a centre 10 away with radius 3 gives 7. From
// inside the sphere the difference is negative and becomes 0.
float FamilyARegistry::ViewDistance(const FamilyARegistry* registry, const Vec4& sphere) {
    const Vec4 centre = {sphere.x, sphere.y, sphere.z, 0.0f};
    const float distance = std::sqrt(DistanceSquared3(centre, registry->viewPosition)) - sphere.w;
    return std::clamp(distance, 0.0f, kMaxViewDistance);
}

// Drops the navigation reference of the live entities that hold this object. The pointer is only
// compared and not read through.
void FamilyARegistry::OnObjectRemoved(void* object) {
    ForEachLive(GetFamilyARegistry(), [object](FamilyAEntity* entity, int32_t) {
        if (entity->navReference == object) FamilyAEntityBase::ResetNavReference(entity);
    });
}

// Passes the event to the motion controller of the object's owner. Objects owned by anything but
// an entity of this family, or by one without a motion controller, are ignored.
void FamilyARegistry::OnEngineEvent(EngineController* object) {
    if (object == nullptr) return;
    FamilyAEntity* entity = FamilyAEntity::Cast(object->owner);
    if (entity == nullptr || entity->motionController == nullptr) return;
    FamilyAMotionController::OnObjectRemoved(entity->motionController, object);
}

FamilyARegistry* GetFamilyARegistry() {
    // The local static makes Construct run once, on the first call, even when several threads
    // arrive together. Construct must work through its argument and not call this function,
    // because entering the initialiser again is undefined.
    static const bool constructed = (FamilyARegistry::Construct(&g_registry), true);
    (void)constructed;
    return &g_registry;
}

// Rebuilds the list from the live entities that Keeps accepts. Once the array is full, further
// entities are dropped. Handles past count are left over from earlier calls and must not be read.
void FamilyAEntityList::Refresh() {
    FamilyARegistry* registry = GetFamilyARegistry();
    count = 0;
    FamilyARegistry::ForEachLive(registry, [&](FamilyAEntity* entity, int32_t) {
        if (count < kCapacity && Keeps(entity)) handles[count++] = entity->GetHandle();
    });
}

bool FamilyARelationList::Keeps(const FamilyAEntity* entity) const {
    const bool related = TeamRelations::Test(TeamRelations::GetTable(), entity->team, team);
    // A wantRelation of 0 keeps entities whose team passes the relation test; another value keeps
    // those that fail it.
    return related == (wantRelation == 0);
}

namespace {

uint8_t PlayerTeam() {
    uint8_t team = 0;
    GetTeamConst2(&team);
    return team;
}

}  // namespace

// The player's team is read once, on the first call, so a later change of team does not reach this
// list. Callers share the one list, and getting it does not fill it: Refresh does.
FamilyARelationList* FamilyARegistry::RelationTrueList() {
    static FamilyARelationList list(PlayerTeam(), 0);
    return &list;
}

// The counterpart of RelationTrueList, with a team read on its own first call, so the two can hold
// different teams if the player's changes in between.
FamilyARelationList* FamilyARegistry::RelationFalseList() {
    static FamilyARelationList list(PlayerTeam(), 1);
    return &list;
}

// One shared list; the handles in it are as old as its last Refresh.
FamilyAEntityList* FamilyARegistry::AllEntitiesList() {
    static FamilyAEntityList list;
    return &list;
}
