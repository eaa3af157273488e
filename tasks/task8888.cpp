#include "tasks/task8888.h"

#include <algorithm>
#include <cmath>

#include "character/class/action_driver.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/aim_helper_entity.h"
#include "character/core/character_definition.h"
#include "engine/events/event_completion.h"
#include "engine/render/camera.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "events/event_service.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "targeting/look/slot_controller.h"
#include "tasks/controller_slots.h"

namespace {

TaskTypeDescriptor g_task8888{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task8888, "Task8888", Task8888::kTypeId, Task8888::Create, sizeof(Task8888),
                               sizeof(Task8888Params), StateTask::kTypeId);
    return true;
}();

constexpr GameTime Units(int64_t n) { return GameTime{n} << 32; }
// The out-of-view rule's spans.
constexpr GameTime kRecentlyActive = Units(3000);
constexpr GameTime kPostAge = Units(900);
constexpr GameTime kSinceStart = Units(1500);
constexpr GameTime kEventGap = Units(6000);
constexpr GameTime kFreshSpan = Units(1500);
constexpr GameTime kPressAfter = Units(150);
// What a completed event's message takes off the wait for the next one.
constexpr GameTime kEventDoneShortening = Units(900);
// The gate's freshness spans: without the mode flag or a ready item, with both, and the
// longer wait the mode flag allows; then how recent a position must be.
constexpr GameTime kGateFreshSpan = Units(900);
constexpr GameTime kGateReadyItemSpan = Units(240);
constexpr GameTime kGateLongSpan = Units(9000);
constexpr GameTime kGatePositionSpan = Units(210);
// With the mode flag and no ready item the facing must be this close to the subject.
constexpr float kModeCosLimit = 0.5f;
// The item that keeps a character waiting just after it became current, and for how long.
constexpr uint64_t kWaitingItemId = 0x9e453deafdfdb6c8;
constexpr GameTime kItemSettleSpan = Units(450);
constexpr int32_t kSlot = 3;
constexpr int32_t kAimModeClear = 1;
constexpr float kDirectionEpsilon = 1.0e-6f;
// The cosine the aim test turns beyond.
constexpr float kAimCosine = 0.94f;
constexpr Vec4 kLocalForward{0.0f, 0.0f, 1.0f, 0.0f};

Vec4 Normalised(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > kDirectionEpsilon)) return Vec4{};
    return v * (1.0f / std::sqrt(squared));
}

Vec4 Forward(const Character* character) {
    return Normalised(Transform::Rotate(&character->transform, kLocalForward));
}

// With the mode flag, an active aim helper near the character turns the facing toward the
// helper's forward axis: by the full weight within the near distance, not at all from the far
// one on, in proportion between.
constexpr float kAimHelperWeight = 0.5f;
constexpr float kAimHelperNear = 2.0f;
constexpr float kAimHelperFar = 6.0f;
// Below this sine of the angle between the axes the blend is linear and renormalised.
constexpr float kTinySine = 1.0e-4f;

Vec4 TowardAimHelper(const Character* character, const Vec4& facing) {
    const AimHelperEntity* helper = character->aimHelper;
    if (helper == nullptr || helper->active == 0) return facing;
    const Vec4 offset = helper->transform.position - character->transform.position;
    const float distance = std::sqrt(Dot3(offset, offset));
    if (distance >= kAimHelperFar) return facing;
    const float weight = distance <= kAimHelperNear
                             ? kAimHelperWeight
                             : kAimHelperWeight * (kAimHelperFar - distance) / (kAimHelperFar - kAimHelperNear);
    const Vec4 aim = Normalised(Transform::Rotate(&helper->transform, kLocalForward));
    const float angle = std::acos(std::clamp(Dot3(facing, aim), -1.0f, 1.0f));
    const float sine = std::sin(angle);
    if (sine < kTinySine) return Normalised(facing * (1.0f - weight) + aim * weight);
    return facing * (std::sin((1.0f - weight) * angle) / sine) + aim * (std::sin(weight * angle) / sine);
}

Vec4 ViewDirectionInWorld(const Character* character) {
    Vec4 local{};
    character->GetViewDirection(&local);
    return Transform::Rotate(&character->transform, local);
}

bool AimFlag(const Character* character) { return character->control.aimFlags[0] != 0; }

bool ModeFlag(const Character* character) {
    return WorldEntity::HasModeFlag(character);
}

// With its mode flag, a character sitting in a ready containing object equips nothing.
bool InReadyContainer(const Character* character) {
    return ModeFlag(character) && Character::SitsInReadyContainer(character);
}

// The engine's state flag set at level 0 with its ready test.
bool InReadyState(const Character* character) {
    const CharacterStateRecord* state = character->GetStateRecord();
    return state->set && state->level == 0 && character->IsReadyToAct();
}

bool DefinitionLetsGoOn(const Character* character) {
    return Character::GetDefinitionRecord(character)->secondFlagWord != 0;
}

// The table's state object must be ready and its blocking object not blocked; a table
// without them blocks nothing.
uint64_t TableBlockReason(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    if (table == nullptr) return 0;
    const ActionStateObject* state = table->GetActionStateObject();
    if (state != nullptr && !state->IsReady()) return kBlockedStateNotReady;
    const ActionBlockingObject* blocking = table->GetActionBlockingObject();
    if (blocking != nullptr && blocking->IsBlocked()) return kBlockedByTable;
    return 0;
}

// A current target in mode 1 is one the character is busy with: it equips nothing then.
bool BusyWithTarget(const Character* character) {
    const auto* target = static_cast<const EngineObject*>(character->GetCurrentTarget());
    return target != nullptr && target->stateWord == 1;
}

// Bytes 0 and 1 of the control record's request pair.
bool ModuleRequestsClear(const Character* character) { return (character->control.flagPair & 0xffff) == 0; }

class ActState : public TaskState {
public:
    bool Tick() override { return static_cast<Task8888*>(Node())->Act(); }
};
constexpr StateDescriptor kActState = MakeStateDescriptor<ActState>("Task8888::ActState");

}  // namespace

Task8888Params* Task8888Params::Init(Task8888Params* params) {
    params->type = kTypeId;
    params->flags = static_cast<uint8_t>((params->flags & 0xe0) | kHoldTrigger | kEnabled);
    params->request = ControllerRequest{};
    params->request.hasParams = 0;
    params->request.type = kDefaultController;
    return params;
}

Task8888::Task8888(const Task8888Params* record) : StateTask(kTypeId) {
    params.flags = 0;
    Task8888Params::Init(&params);
    if (record != nullptr) params = *record;
}

TaskNode* Task8888::Create(const void* params, void* memory) {
    return CreateTaskNode<Task8888, Task8888Params>(params, memory);
}

const TaskTypeDescriptor* Task8888::StaticType() {
    return TaskTypeRegistry::Built(&g_task8888);
}

Character* Task8888::OwnerCharacter() const {
    return Character::Cast(TaskNode::ResolveOwner(this));
}

void Task8888::OnStart() {
    Character* character = OwnerCharacter();
    if (character != nullptr && !InReadyContainer(character) && character->GetHeldItem() == nullptr &&
        !Character::HasLinkedEntity(character))
        Character::EquipSuitableItem(character, 1);
    if (character != nullptr && character->controllerSlots != nullptr &&
        character->CanUseControllerSlot(kSlot, params.request)) {
        ControllerSlots::ActivateInBothBanks(character->controllerSlots, kSlot, params.request,
                                             kDefaultControllerDuration);
    }
    startTime = TaskNode::Now(this);
    lastEventTime = NeverStamp;
    // The base step comes last here: the slot and the stamps are in place before the node runs.
    StateTask::OnStart();
}

size_t Task8888::GetStateBlockSize() const {
    return std::max<size_t>(32, sizeof(ActState));
}

void Task8888::EnterInitialState() {
    StateRunner::SwitchTo(&runner, &kActState);
}

void Task8888::OnEnd() {
    StateTask::OnEnd();
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    if (HandleRecord* trigger = Character::GetHandleRecord(character)) HandleRecord::Stop(trigger);
    Character::ResetControllerSlot(character, kSlot);
}

void Task8888::OnMessage(NamedMessage* message) {
    if (message->id != kEventDoneMessage) return;
    const TypedValue& argument = message->Arg(0);
    if (argument.IsEmpty() || argument.GetKey() != kOutOfViewEvent) return;
    lastEventTime -= kEventDoneShortening;
}

void Task8888::SetEnabled(Task8888* task, bool value) {
    if (value) {
        task->params.flags |= Task8888Params::kEnabled;
    } else {
        task->params.flags &= static_cast<uint8_t>(~Task8888Params::kEnabled);
    }
}

bool Task8888::IsActionAllowed(Character* character) const {
    if ((params.flags & Task8888Params::kActAtOnce) != 0) return true;
    if (character->eventTracker != nullptr && !IsEntityEligible(character->eventTracker, character))
        return false;
    const bool mode = ModeFlag(character);
    if (!mode && InReadyState(character)) return true;
    if ((params.flags & Task8888Params::kEnabled) == 0) return false;
    const bool readyItem = Character::GetReadyItem(character) != nullptr;
    if (!mode && readyItem) return true;
    const Vec4 facing = mode ? TowardAimHelper(character, Forward(character)) : Forward(character);
    const float cosLimit = mode && !readyItem ? kModeCosLimit : 0.0f;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    const bool hosted = Character::GetHostEntity(character) != nullptr;
    if ((!mode || hosted) && record != nullptr) {
        const WorldEntity* subject = record->GetSubjectEntity();
        HandleAndTransform known;
        HandleAndTransform::Init(&known);
        const Vec4 target = subject != nullptr ? subject->transform.position : record->GetPosition(&known)->transform.position;
        if (cosLimit > Dot3(Normalised(target - character->transform.position), facing)) return false;
    }
    if (!hosted && cosLimit > Dot3(Normalised(ViewDirectionInWorld(character)), facing)) return false;
    if (mode && record != nullptr && !readyItem && InReadyState(character)) return true;
    if (record == nullptr) return false;
    const GameTime span = mode && readyItem ? kGateReadyItemSpan : kGateFreshSpan;
    if (record->WithinTime(-1, span) || DefinitionLetsGoOn(character)) return true;
    if (!mode) return false;
    // The mode flag waits longer for a record whose position is still recent.
    if (!record->WithinTime(-1, kGateLongSpan)) return false;
    return record->HasPosition() && record->WithinTime(-1, kGatePositionSpan);
}

uint64_t Task8888::GetBlockReason(Character* character, int32_t status) const {
    if (AimFlag(character)) {
        if (character->control.mode == kAimModeClear) return 0;
    } else if (Character::GetActiveModuleIndex(character) == 0 && ModuleRequestsClear(character)) {
        return kBlockedNoModule;
    }
    if ((params.flags & Task8888Params::kEnabled) == 0) return kBlockedDisabled;
    if (ModeFlag(character) && Character::GetActiveModuleIndex(character) != 0) {
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
        const Character* subject = record != nullptr ? Character::Cast(record->GetSubjectEntity()) : nullptr;
        if (subject != nullptr && subject->IsBusy()) return kBlockedSubjectBusy;
    }
    if (Character::IsItemActionActive(character)) return kBlockedActionActive;
    uint64_t itemId = 0;
    if (*Character::GetCurrentItemId(character, &itemId) == kWaitingItemId &&
        TaskNode::Now(this) - character->itemStamp < kItemSettleSpan)
        return kBlockedItemSettling;
    if (const uint64_t reason = TableBlockReason(character); reason != 0) return reason;
    if (!character->IsReadyToAct()) return kBlockedNotReady;
    if (Character::GetHandleRecord(character) == nullptr) return kBlockedNoTrigger;
    switch (status) {
        case 1: return 0x9ebb325da5e2b006;
        case 8: return 0xd52b70556c7879a5;
        case 9: return 0xa58559fa6176bae6;
        case 10: return 0xfb58eccad0e0c27e;
        case 11: return 0x81b6782068a6f88f;
        case 12: return 0x6dbc68025e1319fe;
        case 4: break;
        default: return kBlockedOtherStatus;
    }
    if (!Character::IsActionTimedOut(character)) return kBlockedNotTimedOut;
    const SlotController* current =
        character->controllerSlots != nullptr ? ControllerSlots::GetCurrentController(character->controllerSlots) : nullptr;
    if (current != nullptr && !current->IsReady()) return kBlockedControllerNotReady;
    if (AimFlag(character)) return 0;
    // The primary record must pass its tests, and a subject that is a character must be free
    // to be acted on.
    if (const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character)) {
        if (!record->StateTestA() && !record->StateTestB()) return kBlockedNoRecord;
        if (!record->StateTestC()) return kBlockedRecordUnconfirmed;
        const Character* subject = Character::Cast(record->GetSubjectEntity());
        if (subject != nullptr && subject->IsActionBlocked()) return kBlockedSubjectActionBlocked;
    }
    return 0;
}

void Task8888::OnEventDone(bool handled, EventCompletion* completion) {
    if (handled) return;
    TypedValue out;
    SendNamedMessage(&out, completion->payload, kEventDoneMessage, EntityHandle{}, TypedValue::MakeKey(completion->key));
}

bool Task8888::UpdateAim(Character* character) {
    if (Character::GetPrimaryKnowledgeRecord(character) == nullptr) return false;
    if (Character::IsItemActionActive(character)) return false;
    Vec4 view = ViewDirectionInWorld(character);
    view.y = 0.0f;
    view = Normalised(view);
    return kAimCosine > Dot3(Forward(character), view);
}

bool Task8888::OutOfViewRule(Character* character, bool idle, bool visible) {
    const GameTime now = TaskNode::Now(this);
    int64_t stamp = 0;
    character->GetActivityStamp(&stamp);
    if (now - stamp < kRecentlyActive) {
        lastEventTime = now;
        return !idle;
    }
    const EventPost* post = Character::GetRegistryEntry(character);
    GameTime sincePost = 0;
    KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (post != nullptr && *EventPost::ElapsedSinceStamp(post, &sincePost) > kPostAge && !visible &&
        now - startTime > kSinceStart && now - lastEventTime > kEventGap && record != nullptr &&
        record->WithinTime(-1, kFreshSpan)) {
        EventCompletion* completion = EventCompletion::Create();
        if (completion != nullptr) {
            completion->callback = &Task8888::OnEventDone;
            completion->payload = character->GetHandle();
            completion->key = kOutOfViewEvent;
        }
        lastEventTime = now;
        if (EventService* service = EventService::Get()) {
            EventService::RaiseForEntity(service, kOutOfViewEvent, character->GetHandle(), nullptr,
                                         EventInstanceHandle::None, completion, 0);
        } else {
            EventCompletion::Signal(completion, kOutOfViewEvent, false);
        }
        return false;
    }
    return !idle && now - lastEventTime >= kPressAfter;
}

bool Task8888::Act() {
    Character* character = OwnerCharacter();
    if (character == nullptr) return true;
    const CharacterComponentTable* table = character->GetComponentTable();
    ActionDriver* driver = table != nullptr ? table->GetActionDriver() : nullptr;
    const bool allowed = IsActionAllowed(character);
    const bool visible = Camera::IsPointInView(Camera::Get(0), character->transform.position);
    if (!InReadyContainer(character) && character->GetHeldItem() == nullptr &&
        !Character::HasLinkedEntity(character) && !BusyWithTarget(character) &&
        !character->TestEquipVeto())
        Character::EquipSuitableItem(character, 1);
    if (driver != nullptr) {
        if (allowed && !ActionDriver::IsRunning(driver)) ActionDriver::Start(driver);
        if (!allowed && ActionDriver::IsRunning(driver)) ActionDriver::Stop(driver);
    }
    const bool usePrimary = (params.flags & Task8888Params::kUsePrimaryRecord) != 0;
    lastReason = GetBlockReason(character, Character::GetItemUseStatus(character, usePrimary));

    bool lookAheadFlag = false;
    const bool mayFinish = !Character::TestLookAheadPoints(character, &lookAheadFlag) &&
                           !Character::HasLinkedEntity(character) && !DefinitionLetsGoOn(character) &&
                           !AimFlag(character);
    const bool idle = mayFinish || !allowed;
    const bool pressing = idle ? false : OutOfViewRule(character, idle, visible);

    const bool continuous = (params.flags & Task8888Params::kContinuous) != 0;
    bool ready = false;
    if (HandleRecord* trigger = Character::GetHandleRecord(character)) {
        const bool holdClear = (params.flags & Task8888Params::kHoldTrigger) == 0 || trigger->hold == 0;
        if ((ModeFlag(character) && Character::GetItemActionObject(character) != nullptr) ||
            (holdClear && !HandleRecord::IsAvailable(trigger))) {
            ready = continuous || lastReason == 0;
        } else {
            Character::SetActionRequest(character, 0);
        }
        if (HandleRecord::IsActive(trigger)) {
            HandleRecord::Stop(trigger);
        } else if (ready && (continuous || pressing)) {
            const bool keep = !continuous && (!AimFlag(character) || character->control.engineHandle.IsLive());
            HandleRecord::Start(trigger, kDefaultControllerDuration, keep);
        }
    }
    if (!continuous && mayFinish && ready && allowed) {
        TaskNode::Finish(this, kItemActionDone);
        return false;
    }
    return true;
}
