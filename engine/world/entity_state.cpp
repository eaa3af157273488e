/*
 * Keeps extra per-entity state in one process-wide table keyed by the entity's address, with a few
 * marks held as bits in the entity's own stateFlags instead. Setters lock the table's mutex and
 * mostly create the entry on demand through HeldFor; getters go through ReadHeld, which creates
 * nothing and lets each reader choose its default. Pointers to records the table owns stay valid
 * after the lock is released, until ForgetState erases the entry. The mutex is not recursive, so
 * code that runs while it is held must not call back into these accessors.
 */
#include "engine/world/entity_state.h"

#include "engine/actors/aux_controller.h"

#include "engine/animation/anim_graph_states.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/graph_settings.h"
#include "engine/animation/source_reference.h"

#include "engine/bodies/posture_allowance.h"
#include "engine/bodies/probe_offset.h"
#include "engine/bodies/sub_graph_binding.h"
#include "engine/interaction/use_data.h"
#include "engine/motion/motion_mode.h"
#include "engine/players/player_lookup_table.h"
#include "engine/render/scene_node.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_notices.h"

#include "engine/animation/anim_query.h"
#include "engine/animation/anim_surfaces.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_set.h"
#include "engine/motion/entity_attachment.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

uint8_t EngineModeFlag = 0;

namespace {

// Bits of WorldEntity::stateFlags the engine keeps its marks in.
constexpr uint64_t kFarStateBit = 1ull << 40;
// SetFar sets this whatever its argument, so an entity told it is not far can be told from one
// never told anything.
constexpr uint64_t kMarkedStateBit = 1ull << 41;
constexpr uint64_t kRetirementPreparedBit = 1ull << 42;
constexpr uint64_t kStreamReadyBit = 1ull << 43;
// Shifted left by the state's index: index 0 is bit 44 and index 1 is bit 45.
constexpr uint64_t kFirstNamedStateBit = 1ull << 44;  // and the next bit for the second

struct HeldState {
    std::vector<uint64_t> tags;
    SyncRecord* sync = nullptr;
    BindingComponent* binding = nullptr;
    // The component in use: either one handed in through SetAnimationComponent or the one
    // ownedAnimation holds.
    AnimationComponent* animation = nullptr;
    std::unique_ptr<AnimationComponent> ownedAnimation;
    uint8_t hasAnimationSet = 0;
    AnimationSet animationSet{};
    const AnimationSubRecord* appliedSubRecord = nullptr;
    void* mover = nullptr;
    UseData* use = nullptr;
    int32_t motionMode = 0;
    uint32_t motionFlags = 0;
    Vec4 probeOffset{};
    bool item = false;
    std::unique_ptr<EngineStateRecord> engineState;
    bool hasSceneNode = false;
    uint32_t sceneNodeFlags = 0;
    // The four lookup vectors run in parallel: index i in each belongs to the same id, so a change
    // that adds or removes an id must touch all four.
    std::vector<uint64_t> lookupIds;        // the player lookup table of a player character
    std::vector<uint8_t> lookupProminence;  // beside each id
    std::vector<uint8_t> lookupMarkFlags;
    std::vector<uint32_t> lookupMarkValues;
    uint16_t postureId = 0;
    uint32_t postureSets = 0;
    uint8_t postureAllowed[Entity::kPostureCount] = {};
    float concealmentTerm = 0.0f;
    uint8_t hasEffectSource = 0;
    Entity::EffectSourceRecord effectSource{};
    // Tells a source value set to 0 from one never set, which GetSourceValue reports differently.
    uint8_t hasSourceValue = 0;
    float sourceValue = 0.0f;
    float scale = 1.0f;
    Entity::AttachedBlock attached{};
    uint8_t hasEnginePoint = 0;
    Vec4 enginePoint{};
    int32_t engineCount = 0;
    int32_t useCount = 0;
    std::unordered_map<int32_t, int64_t> properties;
    int32_t overrideDepth = 0;
    uint32_t refreshCount = 0;
    std::unordered_map<uint64_t, uint64_t> subGraphs;  // parameter -> bound sub-graph
    Entity::NoticeRecord notices{};
    EntityParameterSet* parameterSet = nullptr;
};

// Never destroyed: an entity destroyed during the program's exit still forgets its state.
struct HeldTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, HeldState> states;
};
// The function-local static is built on the first call, and the language makes that initialisation
// thread-safe, so the table is usable even from other files' static constructors.
HeldTable& Held() {
    static HeldTable* const table = new HeldTable;
    return *table;
}

// Runs the reader under the lock, with null when the entity has no entry. The result is returned
// by value, so plain values are copied before the lock goes, but a returned pointer is used
// without it.
template <typename Read>
auto ReadHeld(const WorldEntity* entity, Read read) {
    const std::lock_guard guard(Held().mutex);
    const auto found = Held().states.find(entity);
    return read(found == Held().states.end() ? nullptr : &found->second);
}

// The caller must already hold the mutex. A missing entry is created with defaults; the reference
// survives later insertions, since unordered_map does not move its elements when it rehashes.
HeldState& HeldFor(const WorldEntity* entity) {
    return Held().states[entity];
}

}  // namespace

namespace Entity {

// Passing false clears the far bit but leaves the mark set, so WasMarked stays true after either
// call. These bits live in the entity, and ForgetState does not clear them.
void SetFar(WorldEntity* entity, bool far) {
    entity->stateFlags |= kMarkedStateBit;
    entity->stateFlags = far ? entity->stateFlags | kFarStateBit : entity->stateFlags & ~kFarStateBit;
}

bool IsFar(const WorldEntity* entity) {
    return (entity->stateFlags & kFarStateBit) != 0;
}
bool WasMarked(const WorldEntity* entity) {
    return (entity->stateFlags & kMarkedStateBit) != 0;
}

bool IsStreamReady(const WorldEntity* entity) {
    return (entity->stateFlags & kStreamReadyBit) != 0;
}

void SetStreamReady(WorldEntity* entity, bool ready) {
    entity->stateFlags = ready ? entity->stateFlags | kStreamReadyBit : entity->stateFlags & ~kStreamReadyBit;
}

// Sets the bit for good as far as this code goes: nothing here clears it again, and calling twice
// changes nothing.
void PrepareRetirement(WorldEntity* entity) {
    entity->stateFlags |= kRetirementPreparedBit;
}

// Without a render side, nothing holds a prepared entity back.
bool IsReadyForRetirement(const WorldEntity* entity) {
    return (entity->stateFlags & kRetirementPreparedBit) != 0;
}

SyncRecord* GetSyncRecord(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->sync; });
}

BindingComponent* GetBindingComponent(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->binding; });
}

AnimationComponent* GetAnimationComponent(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->animation; });
}

void SetSyncRecord(const WorldEntity* entity, SyncRecord* record) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).sync = record;
}

void SetBindingComponent(const WorldEntity* entity, BindingComponent* component) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).binding = component;
}

// Replaces only the pointer in use. A component made by CreateAnimationComponent stays owned by
// the entry and comes back into use if that function is called again.
void SetAnimationComponent(const WorldEntity* entity, AnimationComponent* component) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).animation = component;
}

AnimationComponent* CreateAnimationComponent(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    HeldState& held = HeldFor(entity);
    if (held.ownedAnimation == nullptr) {
        // The nothrow form gives null on exhaustion instead of throwing, which the next line turns
        // into a null result before the pointer in use or the animation set is touched.
        held.ownedAnimation.reset(new (std::nothrow) AnimationComponent{});
        if (held.ownedAnimation == nullptr) return nullptr;
    }
    held.animation = held.ownedAnimation.get();
    // Filled in only the first time, so a repeated call keeps a sub-record that
    // SetAnimationSubRecord has put into the set since.
    if (held.hasAnimationSet == 0) held.animationSet = AnimationSet{entity->definitionName, nullptr};
    held.hasAnimationSet = 1;
    return held.animation;
}

// The pointer leads into the entry itself, so it must not be kept past ForgetState, and a later
// SetAnimationSubRecord shows through it.
const AnimationSet* GetAnimationSet(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) -> const AnimationSet* {
        return s != nullptr && s->hasAnimationSet != 0 ? &s->animationSet : nullptr;
    });
}

bool SetAnimationSubRecord(const WorldEntity* entity, const AnimationSubRecord* subRecord) {
    // ReadHeld hands out a mutable entry, so this writes through it under the lock. Using it
    // rather than HeldFor lets the call fail without creating an entry when no animation set
    // exists yet.
    return ReadHeld(entity, [subRecord](HeldState* s) {
        if (s == nullptr || s->hasAnimationSet == 0) return false;
        s->animationSet.subRecord = subRecord;
        return true;
    });
}

void ApplyAnimationSubRecord(const WorldEntity* entity, const AnimationSubRecord* subRecord) {
    // Null is ignored rather than stored, so the last applied sub-record stays. It is kept apart
    // from the one inside the animation set, and applying one does not change the other.
    if (subRecord == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).appliedSubRecord = subRecord;
}

const AnimationSubRecord* GetAppliedAnimationSubRecord(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->appliedSubRecord : nullptr; });
}

// Steps both graph players and the live parameters of each entity that has a component, then the
// layers once for the whole pass. The lock is held throughout, so entries cannot come or go during
// the walk. The map's order is unspecified, so no entity may rely on another being stepped first.
void AdvanceAnimations(float step) {
    const std::lock_guard guard(Held().mutex);
    for (auto& [entity, held] : Held().states) {
        if (held.animation == nullptr) continue;
        AnimGraphPlayer::Advance(&held.animation->graph.player, step);
        AnimGraphPlayer::Advance(&held.animation->graphB.player, step);
        for (uint32_t i = 0; i < held.animation->parameterCount; ++i)
            AnimParameter::Step(&held.animation->parameters[i], step);
    }
    AnimLayers::AdvanceAll(step);
}

EngineStateRecord* GetEngineStateRecord(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->engineState.get(); });
}

EngineStateRecord* CreateEngineStateRecord(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    HeldState& held = HeldFor(entity);
    // An existing record is kept with its contents. When allocation fails the result is null, and
    // a later call tries again.
    if (held.engineState == nullptr) held.engineState.reset(new (std::nothrow) EngineStateRecord{});
    return held.engineState.get();
}

void SetEntityOption(const WorldEntity* entity, bool on) {
    // Without a record the call does nothing, as with the mode and flag setters below;
    // CreateEngineStateRecord has to come first for the value to be kept.
    if (EngineStateRecord* record = GetEngineStateRecord(entity)) record->option = on ? 1 : 0;
}

void SetEntityMode(const WorldEntity* entity, int32_t mode) {
    if (EngineStateRecord* record = GetEngineStateRecord(entity)) record->mode = mode;
}

void SetEntityFlag(const WorldEntity* entity, bool on) {
    if (EngineStateRecord* record = GetEngineStateRecord(entity)) record->flag = on ? 1 : 0;
}

// GetEngineStateRecord has released the mutex by the time the handlers run, so they may call the
// accessors here. Switching to the current state is not skipped: it still leaves, enters and
// counts.
void SwitchEngineState(const WorldEntity* entity, int32_t state, float /*blend*/) {
    EngineStateRecord* record = GetEngineStateRecord(entity);
    if (record == nullptr) return;
    EntityStateObject& object = record->stateObject;
    // Leaving is announced before anything is written and entering after both copies of the state
    // are updated. Going from 2 to 5, OnLeaveState gets 2 while the record still says 2, and
    // OnEnterState gets 5 with the record already at 5.
    if (object.handlers != nullptr) object.handlers->OnLeaveState(&object, record->state);
    record->state = state;
    object.state = state;
    ++record->stateSwitches;
    if (object.handlers != nullptr) object.handlers->OnEnterState(&object, state);
}

void* GetMoverRecord(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->mover; });
}

void SetMoverRecord(const WorldEntity* entity, void* record) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).mover = record;
}

WorldEntity* GetItem(WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    // The lock covers only the reading of the mark; the result is the very pointer passed in, or
    // null when it is not marked.
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr && s->item; }) ? entity : nullptr;
}

void MarkAsItem(const WorldEntity* entity, bool item) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).item = item;
}

void AddTag(const WorldEntity* entity, uint64_t tag) {
    const std::lock_guard guard(Held().mutex);
    // Repeats are not filtered out. HasTag stops at its first match, so a tag added twice costs
    // space but reads the same.
    HeldFor(entity).tags.push_back(tag);
}

UseData* GetUseData(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->use : nullptr; });
}

void SetUseData(const WorldEntity* entity, UseData* data) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).use = data;
}

int32_t GetMotionMode(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->motionMode : 0; });
}

// The duration is ignored: the new mode is what GetMotionMode returns straight away.
void SetMotionMode(const WorldEntity* entity, int32_t mode, float /*duration*/) {
    if (entity == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).motionMode = mode;
}

uint32_t GetMotionFlags(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->motionFlags : 0u; });
}

void SetMotionFlags(const WorldEntity* entity, uint32_t flags, bool on) {
    if (entity == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    uint32_t& word = HeldFor(entity).motionFlags;
    // Only the bits in flags change. From a word of 6, flags 3 gives 7 when switched on and 4 when
    // switched off.
    word = on ? word | flags : word & ~flags;
}

// Writes zeros for a null entity or one without an entry, so the output is filled in either way,
// and the same pointer is returned for use within an expression.
Vec4* GetProbeOffset(const WorldEntity* entity, Vec4* out) {
    *out = entity == nullptr
               ? Vec4{}
               : ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->probeOffset : Vec4{}; });
    return out;
}

void SetProbeOffset(const WorldEntity* entity, const Vec4& offset) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).probeOffset = offset;
}

bool GetEffectSource(const WorldEntity* entity, Vec4* reachPoint, EntityHandle* instigator) {
    return ReadHeld(entity, [&](HeldState* s) {
        // A source stored without a reach point counts as none, even if its instigator is set. On
        // false neither output is written, so callers must not read them.
        if (s == nullptr || s->hasEffectSource == 0 || s->effectSource.hasReachPoint == 0) return false;
        *reachPoint = s->effectSource.reachPoint;
        *instigator = s->effectSource.instigator;
        return true;
    });
}

void SetEffectSource(const WorldEntity* entity, const EffectSourceRecord& source) {
    const std::lock_guard guard(Held().mutex);
    HeldState& state = HeldFor(entity);
    state.hasEffectSource = 1;
    state.effectSource = source;
}

bool GetSourceValue(const WorldEntity* entity, float* out) {
    return ReadHeld(entity, [&](HeldState* s) {
        if (s == nullptr || s->hasSourceValue == 0) return false;
        *out = s->sourceValue;
        return true;
    });
}

void SetSourceValue(const WorldEntity* entity, float value) {
    const std::lock_guard guard(Held().mutex);
    HeldState& state = HeldFor(entity);
    state.hasSourceValue = 1;
    state.sourceValue = value;
}

float GetScale(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? 1.0f : s->scale; });
}

void SetScale(const WorldEntity* entity, float scale) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).scale = scale;
}

AttachedBlock GetAttachedBlock(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? AttachedBlock{} : s->attached; });
}

void SetAttachedBlock(const WorldEntity* entity, const void* begin, uint64_t size) {
    const std::lock_guard guard(Held().mutex);
    // A null begin drops the size as well, so a cleared block never reports a length without an
    // address.
    HeldFor(entity).attached = begin != nullptr ? AttachedBlock{begin, size} : AttachedBlock{};
}

bool GetEnginePoint(const WorldEntity* entity, Vec4* out) {
    return ReadHeld(entity, [&](HeldState* s) {
        if (s == nullptr || s->hasEnginePoint == 0) return false;
        *out = s->enginePoint;
        return true;
    });
}

void SetEnginePoint(const WorldEntity* entity, const Vec4& point) {
    const std::lock_guard guard(Held().mutex);
    HeldState& state = HeldFor(entity);
    state.hasEnginePoint = 1;
    state.enginePoint = point;
}

int32_t GetEngineCount(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->engineCount : 0; });
}

void SetEngineCount(const WorldEntity* entity, int32_t count) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).engineCount = count;
}

int64_t GetProperty(const WorldEntity* entity, int32_t index) {
    return ReadHeld(entity, [index](HeldState* s) -> int64_t {
        if (s == nullptr) return 0;
        // Looked up with find, because indexing the map would insert a zero property on each read
        // of an unknown index.
        const auto found = s->properties.find(index);
        return found != s->properties.end() ? found->second : 0;
    });
}

void SetProperty(const WorldEntity* entity, int32_t index, int64_t value) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).properties[index] = value;
}

int32_t GetUseCount(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->useCount : 0; });
}

void SetUseCount(const WorldEntity* entity, int32_t count) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).useCount = count;
}

float GetConcealmentTerm(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->concealmentTerm : 0.0f; });
}

void SetConcealmentTerm(const WorldEntity* entity, float term) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).concealmentTerm = term;
}

void SetPostureId(const WorldEntity* entity, uint16_t id) {
    const std::lock_guard guard(Held().mutex);
    HeldState& state = HeldFor(entity);
    state.postureId = id;
    // Counts calls, not changes: handing over the same id twice raises the count by two.
    ++state.postureSets;
}

uint16_t GetPostureId(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->postureId : uint16_t{0}; });
}

uint32_t GetPostureSetCount(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->postureSets : 0u; });
}

void SetPostureAllowed(const WorldEntity* entity, int32_t posture, bool allowed) {
    // The posture indexes a fixed array, so the range check has to come before the write.
    // IsPostureAllowed makes the same check and answers false outside the range.
    if (posture < 0 || posture >= kPostureCount) return;
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).postureAllowed[posture] = allowed ? 1 : 0;
}

bool IsPostureAllowed(const WorldEntity* entity, int32_t posture) {
    if (posture < 0 || posture >= kPostureCount) return false;
    return ReadHeld(entity,
                    [posture](HeldState* s) { return s != nullptr && s->postureAllowed[posture] != 0; });
}

void BindSubGraph(const WorldEntity* entity, uint64_t parameter, uint64_t subGraph) {
    const std::lock_guard guard(Held().mutex);
    // Binding a parameter again replaces its sub-graph. GetBoundSubGraph uses 0 for no binding, so
    // a bound value of 0 reads the same as none.
    HeldFor(entity).subGraphs[parameter] = subGraph;
}

void UnbindSubGraph(const WorldEntity* entity, uint64_t parameter) {
    const std::lock_guard guard(Held().mutex);
    // Uses find rather than HeldFor so that unbinding from an entity with no entry does not create
    // one.
    const auto found = Held().states.find(entity);
    if (found != Held().states.end()) found->second.subGraphs.erase(parameter);
}

uint64_t GetBoundSubGraph(const WorldEntity* entity, uint64_t parameter) {
    return ReadHeld(entity, [parameter](HeldState* s) -> uint64_t {
        if (s == nullptr) return 0;
        const auto found = s->subGraphs.find(parameter);
        return found != s->subGraphs.end() ? found->second : 0;
    });
}

void BeginEngineOverride(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    ++HeldFor(entity).overrideDepth;
}

void EndEngineOverride(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    int32_t& depth = HeldFor(entity).overrideDepth;
    // Stops at 0, so an end without a begin leaves no debt: the next begin still brings the depth
    // to 1. With nested pairs, the override lasts until the outermost end.
    if (depth > 0) --depth;
}

int32_t GetEngineOverrideDepth(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->overrideDepth : 0; });
}

void RefreshEngineState(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    ++HeldFor(entity).refreshCount;
}

uint32_t GetEngineRefreshCount(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr ? s->refreshCount : 0u; });
}

// Afterwards the getters answer as for an entity never set, and pointers into the entry or to its
// owned records are dead. Since the table is keyed by address, this must run before the address is
// reused, or a new entity there would inherit the old state.
void ForgetState(const WorldEntity* entity) {
    {
        const std::lock_guard guard(Held().mutex);
        const auto found = Held().states.find(entity);
        if (found != Held().states.end()) {
            // The animation helpers are told first, while the component still exists, because the
            // erase below frees it if the entry owns it. They run under the mutex and so must not
            // use the accessors here.
            AnimSurfaces::Forget(found->second.animation);
            AnimLayers::Forget(found->second.animation);
            AnimGraphSettings::Forget(found->second.animation);
            // Guarded because the arguments reach inside the component; the entry may have none.
            if (found->second.animation != nullptr)
                AnimSourceClip::ClearReference(&found->second.animation->graph.sideSource);
            if (found->second.animation != nullptr)
                AnimGraphStates::Forget(&found->second.animation->graph, found->second.animation);
        }
        Held().states.erase(entity);
    }
    // These run after the inner block has released the mutex, and also when the table had no entry
    // for the entity.
    ForgetAttachment(entity);
    ForgetAnimQueries(entity);
    ForgetAuxControllers(entity);
}

}  // namespace Entity

bool HasTag(const WorldEntity* entity, uint64_t tag) {
    return ReadHeld(entity, [tag](HeldState* s) {
        if (s == nullptr) return false;
        for (const uint64_t t : s->tags) {
            if (t == tag) return true;
        }
        return false;
    });
}

namespace SceneNode {

bool Exists(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s != nullptr && s->hasSceneNode; });
}

// Creating a node that already exists leaves its flags as they are.
void Create(const WorldEntity* entity) {
    const std::lock_guard guard(Held().mutex);
    HeldFor(entity).hasSceneNode = true;
}

void SetFlag(const WorldEntity* entity, uint32_t flag) {
    const std::lock_guard guard(Held().mutex);
    const auto found = Held().states.find(entity);
    // A flag for an entity without a node is dropped, not saved for when Create is called. Flags
    // only accumulate, as nothing here clears one.
    if (found == Held().states.end() || !found->second.hasSceneNode) return;
    found->second.sceneNodeFlags |= flag;
}

uint32_t GetFlags(const WorldEntity* entity) {
    return ReadHeld(entity,
                    [](HeldState* s) { return s != nullptr && s->hasSceneNode ? s->sceneNodeFlags : 0u; });
}

}  // namespace SceneNode

namespace PlayerLookupTable {

void Add(const WorldEntity* owner, uint64_t lookupId) {
    if (owner == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    std::vector<uint64_t>& ids = HeldFor(owner).lookupIds;
    for (const uint64_t id : ids) {
        // An id already listed is left alone, so adding it again keeps its prominence and mark.
        if (id == lookupId) return;
    }
    ids.push_back(lookupId);
    // Each parallel vector gets its own zero for the new id; skipping one would make the index
    // used by SetMark or SetProminence run past its end.
    HeldFor(owner).lookupProminence.push_back(0);
    HeldFor(owner).lookupMarkFlags.push_back(0);
    HeldFor(owner).lookupMarkValues.push_back(0);
}

void SetMark(const WorldEntity* owner, uint64_t lookupId, uint8_t flags, uint32_t value) {
    if (owner == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    HeldState& held = HeldFor(owner);
    for (size_t i = 0; i < held.lookupIds.size(); ++i) {
        // Ids that were never added are passed over, so a mark set before Add is lost.
        if (held.lookupIds[i] != lookupId) continue;
        held.lookupMarkFlags[i] = flags;
        held.lookupMarkValues[i] = value;
    }
}

bool GetMark(const WorldEntity* owner, uint64_t lookupId, uint8_t* flags, uint32_t* value) {
    *flags = 0;
    *value = 0;
    // Both outputs are zeroed beforehand, so on false they hold 0 rather than old contents. True
    // means the id is listed, even if no mark was ever set on it.
    return ReadHeld(owner, [&](HeldState* s) {
        if (s == nullptr) return false;
        for (size_t i = 0; i < s->lookupIds.size(); ++i) {
            if (s->lookupIds[i] != lookupId) continue;
            *flags = s->lookupMarkFlags[i];
            *value = s->lookupMarkValues[i];
            return true;
        }
        return false;
    });
}

void SetProminence(const WorldEntity* owner, uint64_t lookupId, uint8_t prominence) {
    if (owner == nullptr) return;
    const std::lock_guard guard(Held().mutex);
    HeldState& held = HeldFor(owner);
    for (size_t i = 0; i < held.lookupIds.size(); ++i)
        if (held.lookupIds[i] == lookupId) held.lookupProminence[i] = prominence;
}

uint8_t GetProminence(const WorldEntity* owner, uint64_t lookupId) {
    // An unlisted id and a listed one with prominence 0 both give 0; Contains tells them apart.
    return ReadHeld(owner, [lookupId](HeldState* s) -> uint8_t {
        if (s == nullptr) return 0;
        for (size_t i = 0; i < s->lookupIds.size(); ++i)
            if (s->lookupIds[i] == lookupId) return s->lookupProminence[i];
        return 0;
    });
}

bool Contains(const WorldEntity* owner, uint64_t lookupId) {
    return ReadHeld(owner, [lookupId](HeldState* s) {
        if (s == nullptr) return false;
        for (const uint64_t id : s->lookupIds) {
            if (id == lookupId) return true;
        }
        return false;
    });
}

int32_t Count(const WorldEntity* owner) {
    return ReadHeld(
        owner, [](HeldState* s) { return s == nullptr ? 0 : static_cast<int32_t>(s->lookupIds.size()); });
}

}  // namespace PlayerLookupTable

// Searches the first count entries in order and leaves the output untouched on a miss, which is
// what lets GetVector fall back on the zero vector it starts with. The set must not be null.
bool EntityParameterSet::TryGet(const EntityParameterSet* set, uint64_t key, Vec4* out) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        *out = set->entries[i].value;
        return true;
    }
    return false;
}

Vec4 EntityParameterSet::GetVector(const EntityParameterSet* set, uint64_t key) {
    Vec4 value{};
    TryGet(set, key, &value);
    return value;
}

bool EntityParameterSet::Add(EntityParameterSet* set, uint64_t key, const Vec4& value) {
    // Existing keys are searched before the capacity is checked, so a full set still accepts a new
    // value for a key it holds and refuses only new keys. It also keeps each key to one entry.
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        set->entries[i].value = value;
        return true;
    }
    if (set->count >= kCapacity) return false;
    set->entries[set->count++] = Entry{key, value};
    return true;
}

bool EntityParameterSet::AddEntity(EntityParameterSet* set, const EntityHandle& entity) {
    // The entity list has its own count, so it fills independently of the keyed entries. Repeated
    // entities are not filtered out.
    if (set->listedCount >= kCapacity) return false;
    set->listed[set->listedCount++] = entity;
    return true;
}

namespace Entity {

void SetNamedState(WorldEntity* entity, int32_t index, bool on) {
    if (index < 0 || index >= kNamedStates) return;
    // The range check above keeps the shift within the bits set aside for named states; another
    // index would hit a neighbouring mark or shift out of range.
    const uint64_t bit = kFirstNamedStateBit << index;
    entity->stateFlags = on ? entity->stateFlags | bit : entity->stateFlags & ~bit;
}

bool HasNamedState(const WorldEntity* entity, int32_t index) {
    return index >= 0 && index < kNamedStates && (entity->stateFlags & kFirstNamedStateBit << index) != 0;
}

void ClearNamedStates(WorldEntity* entity) {
    for (int32_t i = 0; i < kNamedStates; ++i) SetNamedState(entity, i, false);
}

// Keeps only the latest three values and a running count, not a queue: two calls leave the count
// two higher and just the second call's values. SetSpawnValue does the same with its own pair and
// count.
void Notify(const WorldEntity* entity, uint64_t a, uint64_t b, uint64_t c) {
    const std::lock_guard guard(Held().mutex);
    NoticeRecord& record = HeldFor(entity).notices;
    ++record.notices;
    record.notice[0] = a;
    record.notice[1] = b;
    record.notice[2] = c;
}

void SetSpawnValue(const WorldEntity* entity, uint64_t a, uint64_t b) {
    const std::lock_guard guard(Held().mutex);
    NoticeRecord& record = HeldFor(entity).notices;
    ++record.spawnValues;
    record.spawnValue[0] = a;
    record.spawnValue[1] = b;
}

NoticeRecord GetNotices(const WorldEntity* entity) {
    // Returns a copy taken under the lock, so the count and values belong together and do not
    // follow later notices.
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? NoticeRecord{} : s->notices; });
}

EntityParameterSet* GetParameterSet(const WorldEntity* entity) {
    return ReadHeld(entity, [](HeldState* s) { return s == nullptr ? nullptr : s->parameterSet; });
}

void SetParameterSet(const WorldEntity* entity, EntityParameterSet* set) {
    const std::lock_guard guard(Held().mutex);
    // The set is borrowed: the entry stores the pointer only, so the set must outlive its use here
    // or be replaced with null first.
    HeldFor(entity).parameterSet = set;
}

}  // namespace Entity
