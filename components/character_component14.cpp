/*
 * Each frame, picks the one ambient clip the owner should show and asks its animation layer to
 * play it. ChooseClip ranks the candidates from the owner's state, and Update may then replace the
 * choice with the clip of the owner's override source. Update resolves the result and sends a
 * request only when the layer plays something else. The animation's sync record carries the chosen
 * clip, state key and rate from one update to the next. ForceClip pins a clip for a time and shuts
 * out both the ranking and the override source.
 */
#include "components/character_component14.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/class/override_source.h"
#include "components/character_component5.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/actors/entity_modes.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/animation/performance_record.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

namespace {

// The slot of the action component whose activity calls for the action clip.
constexpr int32_t kActionSlot = 22;
// An override of this level or more plays even while the owner may not act.
constexpr int32_t kBlockingOverrideLevel = 5;

// Relaxed counting is enough here, since no other data is ordered by these totals. Updates that
// return early are counted too.
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_requests{0};
std::atomic<uint64_t> g_firstRequests{0};

// An owner that is not a character never counts as blocked.
bool IsActionBlocked(const WorldEntity* owner) {
    const Character* character = CastAnyToCharacter(owner);
    return character != nullptr && IsCharacterActionBlocked(character);
}

// An empty slot, or one holding a component of another type, reads as not idle.
bool SlotFiveIdle(const Character* character) {
    const auto* slotFive = dynamic_cast<const CharacterComponent5*>(OwnerComponentOf(character, 5));
    return slotFive != nullptr && slotFive->QueryIdleFlag();
}

bool ActionComponentActive(const Character* character) {
    const LogicComponent* action = OwnerComponentOf(character, kActionSlot);
    return action != nullptr && action->IsActive();
}

// The clip of the owner's mode: its mode code while the mode is freshly stamped, else its mode
// index, names a mode record whose name continues the seed's hash. 0 without one.
uint64_t ModeClip(const WorldEntity* owner, const Character* character) {
    const bool fresh =
        Entity::IsStampWithin(owner, CharacterComponent14::kModeCodeSpan, Entity::GetModeStamp(owner));
    // A fresh mode code that is out of range gives 0 and does not fall back to the mode index.
    // With 4 records, index 3 is accepted while -1 and 4 give 0.
    const int32_t index = fresh && character != nullptr ? ModeCodeOf(character) : Entity::GetModeIndex(owner);
    if (index < 0 || index >= Entity::GetModeRecordCount(owner)) return 0;
    const EntityModeRecord* record = Entity::GetModeRecord(owner, index);
    if (record == nullptr || record->name == nullptr || record->name[0] == '\0') return 0;
    return ContinueNameHash(CharacterComponent14::kModeClipSeed, record->name);
}

std::string DescribeAmbientLayer() {
    if (g_updates.load() == 0) return {};
    return AmbientLayerRunCounts::Describe();
}

const RunSummary::Registration kAmbientSummary{"ambient layer", &DescribeAmbientLayer};

}  // namespace

// Returns null when memory runs out. The entity is set here because Update and ChooseClip reach
// the owner only through it.
CharacterComponent14* CharacterComponent14::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent14));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent14));
    auto* component = new (block) CharacterComponent14();
    ResourceRef::Reset(&component->clipRef);
    component->entity = EntityOf(character);
    return component;
}

void CharacterComponent14::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update();
}

// The first match wins: forced clip, blocked, idle, action, mode, then the default. An owner that
// is both blocked and idle therefore gets the blocked clip. The default is written first, so out
// is valid on every path, including without an entity.
uint64_t* CharacterComponent14::ChooseClip(uint64_t* out) const {
    *out = kDefaultClip;
    if (forcedClip != 0) {
        *out = forcedClip;
        return out;
    }
    const WorldEntity* owner = entity;
    if (owner == nullptr) return out;
    const Character* character = CastAnyToCharacter(owner);
    if (IsActionBlocked(owner)) {
        *out = kBlockedClip;
    } else if (character != nullptr && SlotFiveIdle(character)) {
        *out = kIdleClip;
    } else if (character != nullptr && ActionComponentActive(character)) {
        *out = kActionClip;
    } else if (const uint64_t mode = ModeClip(owner, character); mode != 0) {
        *out = mode;
    }
    return out;
}

// The end is an absolute clock time, so it keeps approaching while Update returns early. A clip of
// 0 ends the forcing.
void CharacterComponent14::ForceClip(uint64_t clip, float seconds) {
    forcedClip = clip;
    forcedArmed = 1;
    forcedUntil = NowOf(entity) + SecondsToClockTicks(seconds);
}

void CharacterComponent14::Update() {
    WorldEntity* host = entity;
    WorldEntity* owner = entity;
    g_updates.fetch_add(1, std::memory_order_relaxed);
    AnimationComponent* animation = host != nullptr ? Entity::GetAnimationComponent(host) : nullptr;
    AnimLayerNode* node = AnimLayers::Find(animation, kLayerNode);
    // Leaves before the forced clip's arm flag is touched, so a clip forced meanwhile still gets
    // its first turn later.
    if (node == nullptr || Entity::IsAmbientSuppressed(owner)) return;

    // A performance drives the animation: the layer only fades, out once it reached its end.
    if (const PerformanceRecord* performance = Entity::GetPerformanceRecord(host);
        PerformanceRecord::IsValid(performance)) {
        const AnimGraph* graph = PerformanceRecord::GetGraph(performance);
        const AnimState* state = AnimGraph::GetActiveState(graph);
        // The weight test stops the fade from being requested again once the layer is at 0.
        if (AnimLayerNode::GetWeight(node) > 0.0f && state != nullptr &&
            AnimState::GetNormalisedTime(state) >= 1.0f && !AnimGraph::IsBlocked(graph))
            AnimLayerNode::SetFloat(node, 0.0f, kPerformanceFade, 1);
        return;
    }
    AnimLayerNode::SetFloat(node, 1.0f, kPerformanceFade, 1);
    AnimLayerNode* clipNode = node->kind == AnimLayerNode::kClipNode ? node : nullptr;
    AnimLayerNode* graphNode = node->kind == AnimLayerNode::kGraphNode ? node : nullptr;

    if (forcedClip != 0) {
        // The arm flag lets the first update that gets here skip the expiry test. A clip forced
        // for 0 seconds is thus still chosen once, and goes at a later update when the clock has
        // passed its end.
        if (forcedArmed == 0 && NowOf(owner) > forcedUntil) forcedClip = 0;
        forcedArmed = 0;
    }
    uint64_t wanted = 0;
    ChooseClip(&wanted);
    uint64_t current = 0;
    uint64_t currentStateKey = 0;
    if (clipNode != nullptr) {
        current = clipNode->currentClip;
        currentStateKey = kClipNodeStateKey;
    } else if (graphNode != nullptr) {
        current = graphNode->stateClip;
        currentStateKey = graphNode->stateName;
    }

    // An override source plays its own clip under its own state key, rate and weight.
    float rate = 1.0f;
    float weight = kAmbientBlend;
    uint64_t stateKey = 0;
    bool useOverride = false;
    const Character* character = CastAnyToCharacter(host);
    const OverrideSource* source = character != nullptr ? OverrideSourceOf(character) : nullptr;
    const OverrideSourceEntry* entry = source != nullptr ? source->GetCurrent() : nullptr;
    // A forced clip beats any override. While the owner is blocked, an entry of level 4 is ignored
    // and the blocked clip stays, but one of level 5 plays.
    if (entry != nullptr && forcedClip == 0 &&
        (!IsActionBlocked(owner) || entry->level >= kBlockingOverrideLevel)) {
        wanted = source->GetClip(character, *entry);
        stateKey = source->GetStateKey(character, *entry);
        useOverride = true;
        rate = entry->rate;
        weight = entry->weight;
    }

    ResourceRef::Set(&clipRef, wanted);
    ResourceRef refreshed;
    clipRef = *AnimationComponent::RefreshResourceRef(animation, &refreshed, clipRef);
    const ClipHandle handle = clipRef.handle;
    const AnimClip* resolved = ResourceHandle::Resolve(&handle);
    // The blend is 0 until started is set, so the first clip appears at once instead of fading in.
    // An override's weight serves as this blend value, not as the layer's weight.
    const float blend = started != 0 ? weight : 0.0f;

    AnimSyncRecord* sync = AnimLayers::GetSyncRecord(animation);
    // Written before the returns below, so a rate change reaches a clip that is already playing
    // without a new request.
    sync->ambientRate = rate;
    if (graphNode != nullptr && graphNode->stateSync.stateKey == stateKey) graphNode->stateSync.rate = rate;

    // Nothing has been recorded as requested yet, so the next update tries again.
    if (!AnimLayerNode::HasFreeSlot(node)) return;
    // An unresolved clip counts as key 0 and so matches a node that plays nothing. For an override
    // the same clip is not enough: the node must also be in the override state with the state key
    // last recorded.
    if (current == (resolved != nullptr ? resolved->key : 0) &&
        !(useOverride && (currentStateKey != kOverrideState || stateKey != sync->ambientStateKey)))
        return;
    // The next update compares its override state key with the one stored here.
    sync->ambientClip = clipRef.currentKey;
    sync->ambientStateKey = stateKey;
    if (started == 0) g_firstRequests.fetch_add(1, std::memory_order_relaxed);
    started = 1;

    if (resolved == nullptr) {
        AnimLayerNode::SetFloat(node, 0.0f, blend, 3);
        return;
    }
    g_requests.fetch_add(1, std::memory_order_relaxed);
    AnimLayerRequest request;
    request.blend = blend;
    if (clipNode != nullptr) {
        request.kind = 3;
        // While the owner is blocked, the request is sent as one that does not interrupt.
        request.interrupts = IsActionBlocked(owner) ? 0 : 1;
        const bool taken = AnimLayerNode::Request(clipNode, clipRef, request);
        // A refused request fades the layer out over the same blend.
        AnimLayerNode::SetFloat(clipNode, taken ? 1.0f : 0.0f, blend, 3);
        return;
    }
    AnimLayerNode::SetFloat(graphNode, 1.0f, blend, 3);
    if (useOverride) {
        AnimLayerNode::PlayDirect(graphNode, kOverrideState, request, wanted);
    } else {
        // Only the ambient path writes this field, so an override leaves the last ambient clip in
        // it.
        sync->ambientOverrideClip = wanted;
        AnimLayerNode::PlayDirect(graphNode, kAmbientState, request, wanted);
    }
}

namespace AmbientLayerRunCounts {

std::string Describe() {
    return std::to_string(Updates()) + " updates, " + std::to_string(Requests()) + " clip requests (" +
           std::to_string(FirstRequests()) + " at blend 0), " +
           std::to_string(AnimLayers::CountPlaying(CharacterComponent14::kDefaultClip)) +
           " layer nodes playing the default clip";
}

uint64_t Updates() {
    return g_updates.load(std::memory_order_relaxed);
}

uint64_t Requests() {
    return g_requests.load(std::memory_order_relaxed);
}

uint64_t FirstRequests() {
    return g_firstRequests.load(std::memory_order_relaxed);
}

// Clears the three counters only. The number of playing nodes in Describe comes from AnimLayers
// and is unaffected.
void Reset() {
    g_updates.store(0);
    g_requests.store(0);
    g_firstRequests.store(0);
}

}  // namespace AmbientLayerRunCounts
