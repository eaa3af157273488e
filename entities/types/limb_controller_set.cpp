/*
 * Gives an owner with at least two limbs a surface contact controller and a side reach controller,
 * and runs both from one Update. Create allocates the set, ties it to the owner as attached block,
 * contact registry and animation layer, and then initialises and activates the controllers;
 * Destroy undoes those ties before it frees the memory. The owner and its graph hold plain
 * pointers into the set, so the set must stay at its address while it lives. Relocate handles the
 * opposite case, where the owner moves and the set stays.
 */
#include "entities/types/limb_controller_set.h"

#include <atomic>
#include <new>

#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

// Counts sets created since the last reset; Destroy does not lower it.
std::atomic<uint64_t> g_sets{0};
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_contactTargets{0};
std::atomic<uint64_t> g_reachTargets{0};
std::atomic<uint64_t> g_sideEngagements{0};

const RunSummary::Registration kLimbSummary{"limbs", &DescribeLimbs};

uint32_t TargetsOf(const LimbChainSlot (&slots)[2]) {
    return slots[0].targetCount + slots[1].targetCount;
}

bool HasTwoLimbs(const WorldEntity* owner) {
    const PoseComponent* pose = Entity::GetPoseComponent(owner);
    const Skeleton* skeleton = pose != nullptr ? pose->skeleton : nullptr;
    return skeleton != nullptr && skeleton->limbCount >= 2 && skeleton->limbEnds != nullptr;
}

// The hands' named points as the pose's one state carries them, in the pose's frame.
void FillPoseLayer(LimbControllerSet* set) {
    const auto at = [](float ahead) {
        return Transform{{0.0f, LimbControllerSet::kPointHeight, ahead, 1.0f}, Quat{}};
    };
    set->poseTracks.tracks[0] = {SurfaceContactController::kReferencePoint, 0.0f, 0, at(0.0f), 1};
    set->poseTracks.tracks[1] = {SurfaceContactController::kPointA, 0.0f, 0,
                                 at(LimbControllerSet::kPointAAhead), 1};
    set->poseTracks.tracks[2] = {SurfaceContactController::kPointB, 0.0f, 0,
                                 at(LimbControllerSet::kPointBAhead), 1};
    set->poseTracks.count = 3;
    set->poseState.nameHash = LimbControllerSet::kPoseState;
    // The layer points to the state and the state to the tracks, all inside the set, so a copy of
    // the set would still refer to the original's tracks.
    set->poseState.tracks = &set->poseTracks;
    set->poseLayer.states[0] = &set->poseState;
    set->poseLayer.count = 1;
    set->poseLayer.weight = 1.0f;
}

// The pose layer goes on top of the owner's graph while the graph has room for it.
void AddPoseLayer(LimbControllerSet* set) {
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(set->owner));
    // A missing or full graph is no error: the set works on without its layer, and layerAdded
    // stays 0 so that removal has nothing to look for.
    if (graph == nullptr || graph->layerCount >= AnimGraph::kMaxLayers) return;
    graph->layers[graph->layerCount++] = &set->poseLayer;
    set->layerAdded = 1;
}

void RemovePoseLayer(LimbControllerSet* set) {
    if (set->layerAdded == 0) return;
    AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(set->owner));
    if (graph == nullptr) return;
    for (int32_t i = 0; i < graph->layerCount; ++i) {
        if (graph->layers[i] != &set->poseLayer) continue;
        // Closes the gap and keeps the order of the other layers: A, ours, B becomes A, B and an
        // empty last slot.
        for (int32_t j = i + 1; j < graph->layerCount; ++j) graph->layers[j - 1] = graph->layers[j];
        graph->layers[--graph->layerCount] = nullptr;
        break;
    }
    set->layerAdded = 0;
}

}  // namespace

LimbCounts GetLimbCounts() {
    return {g_sets.load(), g_updates.load(), g_contactTargets.load(), g_reachTargets.load(),
            g_sideEngagements.load()};
}

void ResetLimbCounts() {
    g_sets = 0;
    g_updates = 0;
    g_contactTargets = 0;
    g_reachTargets = 0;
    g_sideEngagements = 0;
}

std::string DescribeLimbs() {
    const LimbCounts c = GetLimbCounts();
    return std::to_string(c.sets) + " sets, " + std::to_string(c.updates) + " updates, " +
           std::to_string(c.contactTargets) + " contact targets, " + std::to_string(c.reachTargets) +
           " reach targets, " + std::to_string(c.sideEngagements) + " sides engaged";
}

// The three answers of this policy are fixed and do not depend on the owner; Create hands the
// set's policy to the reach controller.
bool LimbReachPolicy::Choose(const WorldEntity* /*owner*/) {
    return false;
}

bool LimbReachPolicy::AcceptForward(const WorldEntity* /*owner*/) {
    return true;
}

bool LimbReachPolicy::AllowAlternate(const WorldEntity* /*owner*/) {
    return true;
}

LimbControllerSet* LimbControllerSet::Create(WorldEntity* owner) {
    if (owner == nullptr || !HasTwoLimbs(owner)) return nullptr;
    void* block = MemAlloc(sizeof(LimbControllerSet));
    if (block == nullptr) return nullptr;
    auto* set = new (block) LimbControllerSet;
    set->owner = owner;
    set->contact = SurfaceContactController::Create();
    set->reach = SideReachController::Create(set->reachMemory);
    if (set->contact == nullptr || set->reach == nullptr) {
        // Destroy can take this half-built set because it checks each tie to the owner before
        // undoing it, and none has been made yet.
        Destroy(set);
        return nullptr;
    }
    // The side reach controller lies in the set: the set counts as the owner's memory.
    Entity::SetAttachedBlock(owner, set, sizeof(LimbControllerSet));
    Entity::SetContactRegistry(owner, &set->registry);
    FillPoseLayer(set);
    AddPoseLayer(set);
    set->contact->Init(owner);
    set->reach->Init(owner, &set->policy);
    set->contact->Activate(1.0f, kBlendInTime);
    set->reach->Activate(1.0f, kBlendInTime);
    g_sets.fetch_add(1, std::memory_order_relaxed);
    return set;
}

void LimbControllerSet::Destroy(LimbControllerSet* set) {
    if (set == nullptr) return;
    if (set->owner != nullptr) {
        RemovePoseLayer(set);
        // The registry and the block are cleared only if they are still this set's, so one that
        // has since replaced them is left alone.
        if (Entity::GetContactRegistry(set->owner) == &set->registry)
            Entity::SetContactRegistry(set->owner, nullptr);
        if (Entity::GetAttachedBlock(set->owner).begin == set)
            Entity::SetAttachedBlock(set->owner, nullptr, 0);
    }
    SurfaceContactController::Destroy(set->contact);
    // The reach controller was built in the set's own reachMemory, so only its destructor runs
    // here; its memory goes with the set.
    if (set->reach != nullptr) set->reach->~SideReachController();
    set->~LimbControllerSet();
    MemFree(set, sizeof(LimbControllerSet));
}

void LimbControllerSet::Update(LimbControllerSet* set) {
    if (set == nullptr) return;
    // Targets are counted as the difference across the two updates: a sum going from 5 to 7 adds
    // 2. This relies on the slots' target counts not dropping during an update.
    const uint32_t contactBefore = TargetsOf(set->contact->slots);
    const uint32_t reachBefore = TargetsOf(set->reach->slots);
    const uint8_t engagedBefore[2] = {set->reach->engaged[0], set->reach->engaged[1]};
    set->contact->Update();
    set->reach->Update(kReachWait);
    g_updates.fetch_add(1, std::memory_order_relaxed);
    g_contactTargets.fetch_add(TargetsOf(set->contact->slots) - contactBefore, std::memory_order_relaxed);
    g_reachTargets.fetch_add(TargetsOf(set->reach->slots) - reachBefore, std::memory_order_relaxed);
    // Only a change from 0 to engaged counts, so a side that stays engaged over many updates is
    // counted once.
    for (int32_t i = 0; i < 2; ++i)
        if (engagedBefore[i] == 0 && set->reach->engaged[i] != 0)
            g_sideEngagements.fetch_add(1, std::memory_order_relaxed);
}

void LimbControllerSet::Relocate(LimbControllerSet* set, ptrdiff_t delta, const void* oldBegin,
                                 const void* oldEnd) {
    if (set == nullptr || set->owner == nullptr) return;
    const WorldEntity* from = set->owner;
    const auto at = reinterpret_cast<uintptr_t>(from);
    // The old range is half open: an owner at oldBegin is moved, one at oldEnd is not, and then
    // nothing changes.
    if (at < reinterpret_cast<uintptr_t>(oldBegin) || at >= reinterpret_cast<uintptr_t>(oldEnd)) return;
    // Unsigned addition wraps, so a negative delta works too: 0x1000 with a delta of -0x200 gives
    // 0xe00.
    auto* to = reinterpret_cast<WorldEntity*>(at + static_cast<uintptr_t>(delta));
    set->contact->Relocate(delta, oldBegin, oldEnd);
    set->reach->Relocate(delta, oldBegin, oldEnd);
    set->owner = to;
    if (Entity::GetContactRegistry(from) == &set->registry) Entity::SetContactRegistry(from, nullptr);
    if (Entity::GetAttachedBlock(from).begin == set) Entity::SetAttachedBlock(from, nullptr, 0);
    Entity::SetContactRegistry(to, &set->registry);
    Entity::SetAttachedBlock(to, set, sizeof(LimbControllerSet));
}
