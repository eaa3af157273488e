// The overrides other code reaches through a character's table of operations: the motion
// channel's set-up, requests handed to the inventory, the busy and gate tests, the queries
// of the components in slots 15 and 19 and of the typed controller, the interaction test,
// and the attached effect.

#include <algorithm>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/query_components.h"
#include "components/character_component15.h"
#include "components/character_component19.h"
#include "engine/actors/aim_service.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/motion_channel.h"
#include "engine/core/phase_result.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/players/player_control.h"
#include "engine/spatial/model_sphere.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "targeting/look/slot_controller.h"
#include "tasks/controller_slots.h"
#include "world/value_binding.h"

namespace {

constexpr uint8_t kAnnouncedBit = 0x02;  // worldFlags
constexpr int32_t kAnnouncedChannelMode = 6;
constexpr int32_t kFreeChannelMode = 5;
// Entry kind that SetUpMotionChannel binds to the stored value; entries of other kinds are passed
// over untouched.
constexpr uint8_t kStoredValueEntry = 1;
constexpr int32_t kDefaultValueEntry = 1;  // selectedEntry: the binding takes the default
// The component slots whose activity keeps a character busy: the 32 slots of its table.
constexpr uint64_t kActivityMaskLow = 0xffffffffull;
// With a zero high word, no bit of the second activity word can make the character busy, whatever
// the caller's mask holds.
constexpr uint64_t kActivityMaskHigh = 0;
// Caller's flag for IsAnimationOrComponentBusy: it takes the graph's busy state out of the answer,
// while component activity still counts.
constexpr uint32_t kIgnoreGraph = 0x01;
constexpr uint64_t kHoldingNode = 0xd782fc0df1e6ffe;
constexpr uint64_t kFreeControlKind = 0x6ed88708bf397d06;
constexpr uint64_t kQueriedControllerType = 0xca8b41b00d755f6;
constexpr uint8_t kEvaluatesOthers = 0x08;  // the behaviour state's flag byte
// The attached effect: its parameter, the entity spawned for it and how fast it fades in.
constexpr uint64_t kEffectParameter = 0xf9817fff570a64a4;
constexpr uint64_t kEffectEntityType = 0x51e504324a2a9a51;
constexpr int32_t kEffectParameterMode = 1;
constexpr int32_t kEffectValueKind = 1;
// Two keys an action object may know the target by.
constexpr uint64_t kTargetKeyA = 0x90fa95b23a88b6b1;
constexpr uint64_t kTargetKeyB = 0x6fb731ccea68223b;

// Judges by the current object of player control record (0, 0). Without a record or an object
// nothing is refused, whatever state the character is in and whatever it holds.
bool RefusesControl(const Character* character) {
    const PlayerControlRecord* control = GetPlayerControlRecord(0, 0);
    const WorldEntity* object = control != nullptr ? control->currentObject : nullptr;
    if (object == nullptr) return false;
    // An object of the free kind lifts only this refusal; the held item below can still refuse.
    if (Entity::IsInBlockingState(character) &&
        !IsOfClass(object->typeRecord, TypeRegistry::Find(kFreeControlKind)))
        return true;
    const auto* item = static_cast<const HeldItem*>(character->GetHeldItem());
    return item != nullptr && (item->owner.IsLive() || HeldItem::IsInUse(item));
}

}  // namespace

// The mode is set first, then the value entries are filled, and Finish closes the set-up. A
// character without a channel still gets a cleared result, and the counter still goes up, so it
// counts calls and not channels set up.
PhaseResult* Character::SetUpMotionChannel(PhaseResult* out, int32_t /*a*/, int32_t /*b*/) {
    *out = PhaseResult{};
    ++motionChannelSetUps;
    if (motionChannel == nullptr) return out;
    MotionChannel::SetMode(motionChannel,
                           (worldFlags & kAnnouncedBit) != 0 ? kAnnouncedChannelMode : kFreeChannelMode);
    // The count is capped at kMaxEntries before it bounds the loop; a zero or negative count binds
    // nothing.
    const int32_t count = std::min(motionChannel->entryCount, MotionChannel::kMaxEntries);
    for (int32_t i = 0; i < count; ++i) {
        MotionChannelEntry& entry = motionChannel->entries[i];
        if (entry.kind != kStoredValueEntry) continue;
        // One record serves all the value entries, so its target must move to this entry's slot
        // before the apply. After the loop it still points at the last slot bound, inside the
        // channel.
        storedValueRecord.target = &entry.slot;
        ApplyStoredOrDefaultValue(&storedValueRecord, selectedEntry == kDefaultValueEntry);
    }
    MotionChannel::Finish(motionChannel);
    return out;
}

// The inventory receives the subject and this character, never the request itself. The result is
// cleared and the counter raised with or without an inventory, so a caller cannot tell from the
// result whether anything took the request.
PhaseResult* Character::PassRequestToInventory(PhaseResult* out, const void* /*request*/,
                                               const void* subject) {
    if (inventory != nullptr) Inventory::TakeRequest(inventory, subject, this);
    *out = PhaseResult{};
    ++inventoryRequests;
    return out;
}

// Collects into a local list just to learn whether it is empty. Only a selects the kind; b and c
// have no effect on the answer.
bool Character::HasKnowledgeEntriesOfKind(int32_t a, int32_t /*b*/, int32_t /*c*/) const {
    if (knowledge == nullptr) return false;
    PointerList64 list{};
    knowledge->CollectByKind(&list, a);
    return PointerList64::Count(&list) > 0;
}

bool Character::TestScaledEntitySphere(const WorldEntity* entity, const Vec4& a, const Vec4& b,
                                       float scale) const {
    ModelSphere sphere;
    if (!GetModelSphere(entity, &sphere)) return false;
    // A negative scale becomes 0 and shrinks the sphere to a point instead of giving it a negative
    // radius. With 0.0f as the first argument, std::max also turns a NaN scale into 0. A radius of
    // 2 at scale 1.5 is tested as 3.
    sphere.radius *= std::max(0.0f, scale);
    return SegmentTouchesSphere(sphere, a, b);
}

// The scratch record lives on this stack frame, so ScratchQuery must not keep its address. The
// implementation below neither reads nor fills it and answers false.
bool Character::ForwardWithScratch(int32_t a, int32_t b) {
    ScratchRecord scratch{};
    return ScratchQuery(&scratch, a, b);
}

bool Character::ScratchQuery(ScratchRecord* /*scratch*/, int32_t /*a*/, int32_t /*b*/) {
    return false;
}

// Joins two sources: activity in the component slots, less those the mask excuses, and the
// animation graph's busy mark. The second counts only when the flags allow it and the character is
// not blocked.
bool Character::IsAnimationOrComponentBusy(const ActivityMask& mask, uint32_t flags) const {
    // Starts at zero so that a character without a component table has no active slots.
    uint64_t active[2] = {};
    if (const CharacterComponentTable* table = GetComponentTable()) ComponentTable::QueryMask(table, active);
    // A bit set in mask excuses its slot. With mask.low 0x5, activity in slots 0 and 2 is ignored,
    // while slot 1 (bit 0x2) still makes the character busy.
    const bool busy = (active[0] & (kActivityMaskLow & ~mask.low)) != 0 ||
                      (active[1] & (kActivityMaskHigh & ~mask.high)) != 0;
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(this));
    const bool graphBusy = (flags & kIgnoreGraph) == 0 && graph != nullptr && graph->busy != 0;
    // A blocking state, or the holding node among the graph's known states, cancels the graph's
    // share of the answer only; an active component slot keeps the character busy either way.
    bool blocked = Entity::IsInBlockingState(this);
    if (!blocked && graph != nullptr) {
        const int32_t count = std::min(graph->knownStateCount, AnimGraph::kMaxKnownStates);
        blocked = std::find(graph->knownStates, graph->knownStates + count, kHoldingNode) !=
                  graph->knownStates + count;
    }
    return busy || (graphBusy && !blocked);
}

// The base gate lets every character by; the refusals apply where this machine decides and
// while the aim service cannot answer for the player.
bool Character::GateByPlayerControl(uint8_t /*a*/, int32_t /*b*/) {
    if (IsNetworkedSession() && !Session::IsAuthority()) return true;
    const auto* aim = static_cast<const AimService*>(ServiceLocator::Get(kAimServiceId, 1));
    // All three tests must hold for the service to let the character by; a missing, inactive or
    // unavailable service leaves the decision to RefusesControl.
    if (aim != nullptr && aim->IsActive() && aim->IsAvailable()) return true;
    return !RefusesControl(this);
}

// True when the active module is not ready for these arguments, or else when the component reports
// a non-zero use code. With neither module nor component the answer is false.
bool Character::IsModuleOrComponent19Ready(int32_t a, int32_t b, int32_t c) const {
    if (activeModule != nullptr && !activeModule->IsReadyFor(a, b, c)) return true;
    // The use point component's use code: a use under way keeps the character from the next one.
    const auto* component = GetSlotComponent<CharacterComponent19>(GetComponentTable());
    return component != nullptr && component->GetUseCode() != 0;
}

// The first refusal wins. Only something present can refuse: a character with no entry in the
// session player table, or with no blocker, passes that test.
bool Character::PassesSessionActionGate() const {
    if (SessionStartOverrideFlag != 0) return false;
    const SessionPlayer* player = Session::FindPlayerByEntityId(GetSessionPlayerTable(), this);
    if (player != nullptr && player->refusesActions != 0) return false;
    return actionBlocker == nullptr || actionBlocker->Permits();
}

bool Character::QueryComponent15(int32_t a, int32_t b) const {
    // The ride's block test: a ignores mounting, dismounting is always ignored, b counts the
    // riding states as blocking.
    const auto* component = GetSlotComponent<CharacterComponent15>(GetComponentTable());
    return component != nullptr && component->IsBlocking(a != 0, true, b != 0);
}

// The type hash is compared before the call, so a controller of another type is never asked and
// counts as a no.
bool Character::QueryTypedController() const {
    const SlotController* controller =
        controllerSlots != nullptr ? ControllerSlots::GetCurrentController(controllerSlots) : nullptr;
    return controller != nullptr && controller->typeHash == kQueriedControllerType &&
           controller->AnswerQuery();
}

// The kind is read only once the component reports itself engaged, so a kind of 0 from an idle
// component does not count as a yes.
bool Character::IsComponent15EngagedKind0(int32_t a, int32_t b, int32_t c) const {
    const auto* component = GetSlotComponent<CharacterComponent15>(GetComponentTable());
    return component != nullptr && component->IsEngaged(a, b, c) && component->GetEngageKind() == 0;
}

// Another character can always be evaluated; an entity that is not one needs the flag in this
// character's behaviour state, and without it the answer is false before anything else is asked.
bool Character::EvaluateCharacterInteraction(WorldEntity* entity, int32_t a, int32_t b) {
    const bool evaluatesOthers = behaviourState != nullptr && (behaviourState->flags & kEvaluatesOthers) != 0;
    if (Character::CastAny(entity) == nullptr && !evaluatesOthers) return false;
    // Once evaluation is possible its result is final, even when it is zero. The action state
    // object is asked only when CanEvaluateInteraction says no.
    if (CanEvaluateInteraction(entity, a, b)) return EvaluateInteraction(entity, a, b) != 0;
    const CharacterComponentTable* table = GetComponentTable();
    const ActionStateObject* state = table != nullptr ? table->GetActionStateObject() : nullptr;
    return state != nullptr && state->IsReady();
}

void Character::CopyTuningTargetSettings(const TuningRecord* source) {
    TuningRecord::CopyTargetSettings(tuningRecord, source);
}

// The counter rises with each call, including those made while there is no tracker to tell.
void Character::NotifyEventTrackerAfterBase(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    ++trackerNotices;
    if (eventTracker != nullptr) EventTracker::NoteCharacter(eventTracker, this);
}

// Tries the two fixed keys first, which need no target, and only then the names under which the
// component table lists the current target. A character without an action object answers false at
// once.
bool Character::HasActionForTargetKeys(const Character* character) {
    const CharacterActionObject* object = character->GetActionObject();
    if (object == nullptr) return false;
    if (object->FindKeyIndex(kTargetKeyA) != -1 || object->FindKeyIndex(kTargetKeyB) != -1) return true;
    const auto* target = static_cast<const WorldEntity*>(character->GetCurrentTarget());
    const TableTargetRecord* record = ComponentTable::FindForTarget(character->GetComponentTable(), target);
    if (record == nullptr) return false;
    for (int32_t i = 0; i < 2; ++i) {
        const uint64_t key = TableTargetRecord::GetName(record, i);
        // A name of 0 marks an empty place in the record; skipping it keeps 0 from being looked up
        // as if it were a key.
        if (key != 0 && object->FindKeyIndex(key) != -1) return true;
    }
    return false;
}

// The animation parameter tells whether the effect was set up before. If it exists, switching on
// only sets it and starts its transition again; if not, an entity is spawned and the parameter
// created. The bound value is set on that creating path alone.
void Character::SetAttachedEffect(Character* character, bool on, uint64_t key, uint64_t value, float level) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, kEffectParameter);
    if (!on) {
        // Switching off does nothing unless the parameter exists and its transition is running.
        // The effect entity and its stored handle are left as they are.
        if (parameter != nullptr && parameter->transition.running != 0) {
            AnimParameter::SetFloat(parameter, 0.0f, level, kEffectParameterMode);
            AnimParamTransition::Finish(&parameter->transition, kEffectParameterMode);
        }
        return;
    }
    if (parameter != nullptr) {
        AnimParameter::SetFloat(parameter, level, 0.0f, kEffectParameterMode);
        AnimParameter::StartTransition(parameter, key, character);
        return;
    }
    SpawnParams params{};
    params.typeHash = kEffectEntityType;
    params.transform = Transform{};
    SpawnParams::Init(&params, 0);
    params.creationRecord = character;
    WorldEntity* effect = SpawnEntity(&params, nullptr);
    // The handle is overwritten either way: a failed spawn leaves the empty handle, not that of an
    // earlier effect, and the parameter is still set up below.
    character->effectEntity = effect != nullptr ? EntityHandle::FromEntity(effect) : EntityHandle{};
    parameter = AnimationComponent::EnsureParameter(animation, kEffectParameter, kEffectValueKind, 0);
    if (parameter == nullptr) return;
    // The clip parameter plays the effect's key from the character's slot and keeps the value
    // that names what the effect shows.
    AnimParameter::SetBoundValue(parameter, value);
    AnimParameter::StartTransition(parameter, key, character);
    AnimParameter::SetFloat(parameter, 1.0f, level, kEffectParameterMode);
}
