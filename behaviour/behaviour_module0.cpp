/*
 * Runs the default module as a dispatcher: the request kind in the character's control record is
 * turned into a state, and the state runner does the rest. Activate either picks a default state
 * or leaves a waiting request to the first Update, which dispatches it, applies the switch,
 * adjusts the posture and decides whether the module goes on. A switch request from outside only
 * sets bits that Update weighs on its next run. The character's control flags carry a request from
 * posted to in progress, and ReturnToDefault is the path that drops it again.
 */
#include "behaviour/behaviour_module0.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/behaviour_module_table.h"
#include "behaviour/character_control.h"
#include "behaviour/default_module_states.h"
#include "behaviour/modules/behaviour_module20.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component19.h"
#include "engine/bodies/probe_offset.h"
#include "engine/core/log.h"
#include "engine/data/named_entity_record.h"
#include "engine/data/value_channel.h"
#include "engine/spatial/shape_query.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "tasks/task4dbd.h"
#include "tasks/task_controller.h"

namespace {

constexpr int32_t kDebugLevel = 2;
// One of these bits is enough for CanActivate to answer true.
constexpr uint8_t kActivatingRequestFlags = BehaviourModule0::kRequestPosted |
                                            BehaviourModule0::kRequestInProgress |
                                            BehaviourModule0::kExternalOverride;
constexpr uint8_t kActivationRequests = BehaviourModule::kRequestA | BehaviourModule::kRequestB;
// The nav agent's mode while the default module is active.
constexpr int32_t kActiveNavAgentMode = 6;
constexpr int32_t kHandOverModule = 20;
constexpr uint32_t kHandOverWord = 2;
constexpr uint64_t kHandOverEvent = 0xea8587512c1b49db;
constexpr uint64_t kSwitchSignal = 0x34ca06c0cf167500;
constexpr uint64_t kSwitchTaskEvent = 0x5f8dcdf58fde240d;
constexpr int32_t kDefaultNoTarget = 0, kDefaultTarget = 1, kDefaultLinked = 3;
constexpr int32_t kAdoptTaskState = 15;
constexpr int32_t kAdoptTaskKind = 18, kPlaceKind = 19;
constexpr int32_t kUseNamedKind = 23, kUseNamedState = 25;
// A named record stands for an interactive entity when its properties hold either key.
constexpr uint64_t kInteractiveEntityKeys[2] = {0x9197d7324388538f, 0x6dd82897e782b757};
// What the module publishes its value under, and how.
constexpr const char* kValueChannelText = "default module value";
constexpr uint64_t kPublishedValueId = 0xdf8bc11a3c385964;
constexpr int32_t kPublishedValueCategory = 160;
constexpr float kDefaultModuleValueFactor = 1.0f;
// The posture probe: a sphere swept up from the probe point, the shapes it may hit, and how
// near the character (squared) a hit must lie to block standing.
constexpr float kPostureProbeRadius = 0.3f;
// The sphere's centre travels this far, so with the radius of 0.3 its top ends 1.5 above the probe
// point.
constexpr float kPostureProbeHeight = 1.2f;
constexpr uint64_t kPostureProbeFilter = 0x7f;
constexpr uint64_t kPostureProbeFlags = 1;
// Compared with a squared distance, so 4.0 means a hit within 2 units of the character's position.
constexpr float kPostureProbeRange = 4.0f;

// Request kind -> state; -1 is the default choice.
constexpr int32_t kDispatch[32] = {
    -1, 11, 9,  10, 12, 9,  21, 9,  17, 18, 22, 9, 9,  19, 7,  24,
    13, 14, 15, 8,  16, 26, 27, 25, 3,  4,  5,  6, -1, 28, 30, 2,
};

void ClearRequestFlag(Character* character, uint8_t bit) {
    character->controlFlags &= static_cast<uint8_t>(~bit);
}

// The slot 19 component holds the request of the linked entity.
bool Slot19HoldsRequest(const Character* character) {
    const auto* component =
        static_cast<const CharacterComponent19*>(Character::GetComponentOfOwner(character, 19));
    return component != nullptr && component->HoldsRequest();
}

// Keeps the posture it had (unless already low) for when the space clears.
void LowerPosture(BehaviourModule0* module, Character* character) {
    // Without this check a second blocked tick would save the low posture itself, and the
    // character would stay low after the space clears.
    if (character->postureMode != BehaviourModule0::kLowPosture)
        module->savedPosture = character->postureMode;
    SetPostureMode(character, BehaviourModule0::kLowPosture, -1);
}

}  // namespace

BehaviourModule0::BehaviourModule0() : BehaviourModule(kName) {
    // The id is what other code compares, and is fixed whatever the text.
    nameId = kNameId;
    moduleFlags &= static_cast<uint8_t>(~(kAdoptedTask | kSwitchRequested | kSwitchWord));
    Transform::InitIdentity(&requestTransform);
    // Set before Init runs, which reads it to decide whether request A starts out on.
    flags |= kRequestADefault;
}

// Either key is enough. The answer is null when the name has no record, the record has no
// properties or neither key is present, so callers must check it.
const WorldEntity* BehaviourModule0::FindNamedInteractiveEntity(const Character* character) {
    const NamedEntityRecord* record = NamedEntityRecord::Find(character->control.nameId);
    if (record == nullptr || record->properties == nullptr) return nullptr;
    for (uint64_t key : kInteractiveEntityKeys)
        if (record->properties->Find(key) != nullptr) return record->entity.Resolve();
    return nullptr;
}

bool BehaviourModule0::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return (character->controlFlags & kActivatingRequestFlags) != 0;
}

size_t BehaviourModule0::GetLargestStateSize() const {
    // Init sizes the runner's block from this, so it has to cover the largest state that a switch
    // can enter.
    return DefaultModuleStates::LargestStateSize();
}

// Kind 6 gives state 21, while kind 28 gives -1 from the table itself. A kind out of range gives
// -1 too, so Dispatch treats an unknown kind as a call for the default choice.
int32_t BehaviourModule0::StateOfKind(int32_t kind) {
    if (kind < 0 || kind >= kStateCount) return -1;
    return kDispatch[kind];
}

void BehaviourModule0::SwitchToState(BehaviourModule0* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

const StateDescriptor* BehaviourModule0::GetStateDescriptor(int32_t state) {
    return DefaultModuleStates::Descriptor(state);
}

// Searches the states for the descriptor the runner holds. The answer is -1 without a current
// state, and a switch that is still pending does not show yet.
int32_t BehaviourModule0::GetCurrentState(const BehaviourModule0* module) {
    const StateDescriptor* current = module->runner.GetCurrentDescriptor();
    for (int32_t state = 0; current != nullptr && state < kStateCount; ++state)
        if (GetStateDescriptor(state) == current) return state;
    return -1;
}

void BehaviourModule0::Dispatch(BehaviourModule0* module, Character* character) {
    const int32_t kind = character->control.reason;
    const int32_t state = StateOfKind(kind);
    if (state < 0) {
        ChooseDefaultState(module, character);
        return;
    }
    // Kind 18 maps to state 15, so this is a repeat of the state already running; the mark of the
    // adopted task is dropped before that state is asked for again.
    if (kind == kAdoptTaskKind && GetCurrentState(module) == kAdoptTaskState)
        module->moduleFlags &= static_cast<uint8_t>(~kAdoptedTask);
    // Already using the entity the request names, as its target: the use goes on.
    if (kind == kUseNamedKind && GetCurrentState(module) == kUseNamedState) {
        // Returning without a switch keeps the running state, as Update has already dropped any
        // pending one. The request still counts as in progress.
        const WorldEntity* named = FindNamedInteractiveEntity(character);
        if (named != nullptr && named == character->GetCurrentTarget()) return;
    }
    if (kind == kPlaceKind) {
        // Only the position is taken from the request; the rotation is reset to identity, so
        // nothing of an earlier placement request remains.
        Transform::InitIdentity(&module->requestTransform);
        Transform::SetPosition(&module->requestTransform, character->control.placement.position);
    }
    SwitchToState(module, state);
}

bool BehaviourModule0::Update(Character* character) {
    const bool posted = (character->controlFlags & kRequestPosted) != 0;
    // A fresh request and one that Activate found in progress take the same path from here.
    if (posted || (moduleFlags & kRedispatch) != 0) {
        // A new request overrules an earlier wish to switch; with the bit left set, the module
        // could end in this same tick instead of serving the request.
        if ((moduleFlags & kSwitchRequested) != 0)
            moduleFlags &= static_cast<uint8_t>(~(kSwitchRequested | kSwitchWord));
        // Cleared before the dispatch, so one posting is dispatched once; the in-progress bit then
        // stands for it until the request is dropped or handed over.
        ClearRequestFlag(character, kRequestPosted);
        character->controlFlags |= kRequestInProgress;
        runner.ClearPendingSwitch();
        Dispatch(this, character);
    }
    if (character->IsPostureLocked() && character->behaviourState != nullptr)
        character->behaviourState->flags |= BehaviourStateRecord::kPostureLocked;
    // Comes after the dispatch, because this call enters the state just chosen and its answer must
    // be that state's. True means the module may go on.
    const bool keepGoing = IsIdle(this);
    // The bit stays set through the dispatch and the state's entry and is dropped only here, so
    // the next tick does not dispatch again.
    moduleFlags &= static_cast<uint8_t>(~kRedispatch);

    CharacterComponentTable* table = character->GetComponentTable();
    const TableComponent* facing = table != nullptr ? table->GetModuleComponent() : nullptr;
    if (table != nullptr) table->RefreshForModules();
    const bool blocked = Entity::IsInBlockingState(character);
    const bool busy = blocked || (facing != nullptr && facing->IsBusyForModules());
    // State test 0 lifts the block for this purpose, but busy above still counts the character as
    // blocked.
    const bool allowed = !blocked || character->TestState(0);
    const bool canIdle = allowed && (character->controlFlags & kOverrideMode) == 0;
    const bool requested = (flags & kActivationRequests) != 0;
    // Decides whether a requested switch counts now or waits. With an activation request set and
    // the character busy, the branch is false: the switch bit is ignored and the module goes on
    // until its state stops answering idle. With the switch word set, the branch is true and the
    // switch ends the module in this tick.
    const bool goOnBranch =
        (moduleFlags & kSwitchWord) != 0 || (!requested && canIdle) || (requested && !busy);
    // Placed before the decision to end, so the posture is also brought up to date on the module's
    // last tick.
    UpdatePosture(this, character);
    if (goOnBranch ? (moduleFlags & kSwitchRequested) == 0 && keepGoing : keepGoing) return true;
    Log::Begin(kDebugLevel);
    Log::Printf("default module of %s done (going on %d, switch requested %d, branch %d)",
                character->GetNameText(), keepGoing ? 1 : 0, (moduleFlags & kSwitchRequested) != 0 ? 1 : 0,
                goOnBranch ? 1 : 0);
    // ReturnToDefault asks for a default state as well, so the done state must be asked for after
    // it to be the last one requested.
    if ((character->controlFlags & kRequestInProgress) != 0) ReturnToDefault(this, character);
    SwitchToState(this, kDoneState);
    return false;
}

void BehaviourModule0::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Bits left over from the previous run are dropped here, since End clears only the redispatch
    // bit.
    moduleFlags &= static_cast<uint8_t>(~(kSwitchRequested | kSwitchWord | kMessageHold | kRedispatch));
    if ((flags & kActivationRequests) != 0 && character->behaviourState != nullptr)
        character->behaviourState->flags |= BehaviourStateRecord::kModuleRequested;
    // A non-zero reason marks a saved request. It replaces the current one, and its reason is
    // zeroed so that a later activation does not restore it twice.
    if (character->controlSaved.reason != 0) {
        CharacterControlRecord::CopyFrom(&character->control, &character->controlSaved);
        character->controlSaved.reason = 0;
        if (character->control.reason != 0)
            character->controlFlags |= kRequestInProgress;
        else
            ClearRequestFlag(character, kRequestInProgress);
    }
    // Three cases: a request in progress is dispatched again by the next Update, a posted one is
    // left alone because Update sees its flag, and with neither the default state is chosen at
    // once.
    if ((character->controlFlags & kRequestInProgress) != 0)
        moduleFlags |= kRedispatch;
    else if ((character->controlFlags & kRequestPosted) == 0)
        ChooseDefaultState(this, character);
    if (character->behaviourState != nullptr)
        character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    // Gives UpdatePosture a posture to restore even if its first probe finds the space clear.
    savedPosture = character->postureMode;
    if (Character::IsNavAgentRegistered(character))
        Character::SetNavAgentMode(character, kActiveNavAgentMode);
}

// Takes back the ran mark and the nav agent mode that Activate set. The request flags are left
// alone, so a request still in progress is found by the next activation.
void BehaviourModule0::End(Character* character) {
    moduleFlags &= static_cast<uint8_t>(~kRedispatch);
    if (character->behaviourState != nullptr)
        character->behaviourState->flags &= ~BehaviourStateRecord::kModuleRan;
    if (Character::IsNavAgentRegistered(character)) Character::ResetNavAgentMode(character);
}

uint64_t BehaviourModule0::OnSwitchRequest(Character* character, const char* /*first*/,
                                           const char* /*second*/) {
    // Repeats are answered with 0 and send nothing, until a new request in Update or the next
    // Activate clears the bit.
    if ((moduleFlags & kSwitchRequested) != 0) return 0;
    moduleFlags |= kSwitchRequested;
    BehaviourModule* handOver = BehaviourModuleTable::GetModule(character->behaviourModules, kHandOverModule);
    if (handOver != nullptr && character->pendingModuleIndex == kHandOverModule) {
        static_cast<BehaviourModule20*>(handOver)->controlMode = kHandOverWord;
        // With the bit gone, the closing step of Update skips ReturnToDefault, so the request
        // target is not released and the control record stays as it is for module 20.
        ClearRequestFlag(character, kRequestInProgress);
        EventQueue::PostNamed(GetGlobalMessageQueue(), kHandOverEvent,
                              TypedValue::MakeKey(character->scriptId));
    } else {
        SignalRequestTarget(character, kSwitchSignal);
    }
    TaskNode* task = character->taskController != nullptr
                         ? TaskControllerBase::GetCurrentState(character->taskController)
                         : nullptr;
    // A caller cannot tell this 0 from the answer to a repeated request.
    if (task == nullptr) return 0;
    TypedValue reply;
    TaskNode::SendMessage(task, &reply, kSwitchTaskEvent);
    return reply.payload[0];
}

// The message's result is not written, so the sender is not told that it was handled.
void BehaviourModule0::OnMessage(Character* /*character*/, NamedMessage* message) {
    if (message->id == kReleaseMessage) moduleFlags &= static_cast<uint8_t>(~kMessageHold);
    if (message->id == kHoldMessage) moduleFlags |= kMessageHold;
}

uint64_t BehaviourModule0::RequestSwitch(BehaviourModule0* module, Character* character, uint64_t word) {
    const uint64_t result = module->OnSwitchRequest(character, nullptr, nullptr);
    // Only the lowest bit counts: a word of 3 sets the switch word and 2 clears it. This runs even
    // when OnSwitchRequest ignored a repeat, so a second call can still change whether the switch
    // waits.
    if ((word & 1) != 0)
        module->moduleFlags |= kSwitchWord;
    else
        module->moduleFlags &= static_cast<uint8_t>(~kSwitchWord);
    return result;
}

void BehaviourModule0::ReturnToDefault(BehaviourModule0* module, Character* character) {
    ReleaseRequestTarget(character);
    ClearRequestFlag(character, kRequestInProgress);
    // Dropped as well, or the next Activate would bring back a request that has just been given
    // up.
    character->controlSaved.reason = 0;
    character->control.aimOverride.overrideActive = character->control.aimOverride.overrideTargeted = 0;
    ChooseDefaultState(module, character);
}

void BehaviourModule0::ChooseDefaultState(BehaviourModule0* module, Character* character) {
    if (character->linkedEntity.IsLive()) {
        // While the slot 19 component holds a request no switch is asked for, and the current
        // state carries on.
        if (!Slot19HoldsRequest(character)) SwitchToState(module, kDefaultLinked);
        return;
    }
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    // A target whose kind is not 0 is treated like no target: kind 2, for example, leads to state
    // 0.
    SwitchToState(module, target != nullptr && target->kind == 0 ? kDefaultTarget : kDefaultNoTarget);
}

bool BehaviourModule0::IsInGroupStates(const BehaviourModule0* module) {
    const int32_t state = GetCurrentState(module);
    // Request kinds 2, 5, 7, 11 and 12 lead to state 9 and kind 8 to 17; state 20 is not in the
    // dispatch table, so no request kind leads to it directly.
    return state == 9 || state == 20 || state == 17;
}

bool BehaviourModule0::IsInState11(const BehaviourModule0* module) {
    return GetCurrentState(module) == 11;
}

void BehaviourModule0::UpdatePosture(BehaviourModule0* module, Character* character) {
    // Without the flag the posture is neither lowered nor restored.
    if ((character->statusFlags[kPostureProbeByte] & kPostureProbeFlag) == 0) return;
    // A locked posture needs no probe; it is held low whatever the space above.
    if (character->IsPostureLocked()) {
        LowerPosture(module, character);
        return;
    }
    Vec4 offset;
    Entity::GetProbeOffset(character, &offset);
    const Vec4 position = character->transform.position;
    CameraProbe probe{};
    // The offset is in the character's own axes, so it is turned with the character before it is
    // added to the world position.
    probe.start = position + Transform::Rotate(&character->transform, offset);
    probe.segment = Vec4{0.0f, kPostureProbeHeight, 0.0f, 0.0f};
    probe.radius = kPostureProbeRadius;
    QueryExclusions filter;
    QueryExclusions::Init(&filter, kPostureProbeFilter, kPostureProbeFlags);
    // The sweep starts at the character, which would otherwise be found as its own obstacle.
    filter.excluded = character;
    SphereCastBatch(&probe, &filter, 1);
    const Vec4 d = probe.hitPoint - position;
    // A negative fraction means no hit. Distance is measured from the character's position, not
    // the probe point: a hit 1.5 up and 1 aside gives 3.25 and blocks, while one 2.1 straight up
    // gives 4.41 and does not.
    const bool blocked = probe.hitFraction >= 0.0f && Dot3(d, d) <= kPostureProbeRange;
    if (!blocked) {
        // Repeated on each clear tick, so the saved posture is what the character keeps while the
        // probe flag is set.
        SetPostureMode(character, module->savedPosture, -1);
        return;
    }
    LowerPosture(module, character);
}

void BehaviourModule0::LogCurrentState(const BehaviourModule0* module) {
    const RunnerState* state = module->runner.GetCurrent();
    Log::Begin(kDebugLevel);
    Log::Printf("default module state: %s", state != nullptr ? state->descriptor->name : "none");
    const GameTime now = BehaviourModule::GetOwnerClock(module)->now;
    Log::Begin(kDebugLevel);
    // Without a state the time is printed as 0.00 and the state pointer is not read.
    Log::Printf("time in state: %.2f s", state != nullptr ? TimeToSeconds(now - state->entryTime) : 0.0);
}

void Character::StampDefaultModuleTime(Character* character) {
    auto* module =
        static_cast<BehaviourModule0*>(BehaviourModuleTable::GetModule(character->behaviourModules, 0));
    // Another kind may sit in slot 0, so the id is compared through the base's field before a
    // member of this class is written.
    if (module == nullptr || module->nameId != BehaviourModule0::kNameId) return;
    module->lastRequestTime = BehaviourModule::GetOwnerClock(module)->now;
}

void PublishDefaultModuleValue(int32_t value) {
    ValueChannelRecord channel{};
    ValueChannel::Prepare(&channel, kValueChannelText);
    ValueChannel::Publish(kPublishedValueId, &channel, value, kPublishedValueCategory,
                          kDefaultModuleValueFactor, 0, false);
}

// A non-null answer has passed the type check, so a caller may cast it to Task4DBD; no controller,
// no current task and a task of another type all give null.
TaskNode* GetCurrentTask4DBD(const Character* character) {
    if (character->taskController == nullptr) return nullptr;
    TaskNode* task = TaskControllerBase::GetCurrentState(character->taskController);
    return task != nullptr && TaskNode::IsOfType(task, Task4DBD::StaticType()) ? task : nullptr;
}

// Filed under slot 0, so a character whose type lists it gets the default module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule0>(0);
