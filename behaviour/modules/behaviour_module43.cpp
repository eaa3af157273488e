/*
 * Walks a character to a station it has claimed, links it there and then steers its aim, with the
 * module object as the memory its states share. CanActivate finds and claims the station, Activate
 * starts the walk, and Update ends the run once a stop is requested or the station is no longer
 * usable. After the walk the states change places according to the control flags and the primary
 * record. The aiming states leave their verdict on coverage in stationFlags, where KeepUseTask
 * reads it to decide about the use task.
 */
#include "behaviour/modules/behaviour_module43.h"

#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "components/character_component9.h"
#include "engine/core/timed_value.h"
#include "engine/interaction/station.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"
#include "world/handle_and_transform.h"

namespace {

// Bits 2 and 3 of the control flags: the character aims at a target it was given.
constexpr uint8_t kControlAimBit = 0x04;
constexpr uint8_t kControlTargetBit = 0x08;

// Both bits have to be set. Flags of 0x04 alone do not count as aiming at a target, and
// StationAimSubject tests that single bit again for a purpose of its own.
bool AimsAtTarget(const Character* character) {
    const uint8_t flags = ControlFlagsOf(character);
    return (flags & kControlAimBit) != 0 && (flags & kControlTargetBit) != 0;
}

// A record that blocks interaction with this character is treated like no record at all, so
// neither the search for a station nor the check on the current one has a subject to go by.
KnowledgeEntryBase* UsableRecord(const Character* character) {
    KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    return record != nullptr && !record->BlocksInteraction(EntityOf(character)) ? record : nullptr;
}

Vec4 RecordPosition(const KnowledgeEntryBase* record) {
    HandleAndTransform at{};
    record->GetPosition(&at);
    return at.transform.position;
}

// The module keeps a station as an object id and resolves it at each use, so callers have to be
// ready for null. The id is signed here, with -1 for none, while ObjectId takes it unsigned.
Station* StationOf(int32_t stationId) {
    return Station::OfObject(ObjectId::Resolve(static_cast<uint32_t>(stationId)));
}

// The character's linked entity, the one GetLinkedEntity answers.
void LinkTo(Character* character, const WorldEntity* entity) {
    SetLinkedEntity(character, entity);
}

// Having no task counts as finished, just like a task that has ended. The answer is therefore
// already true before a first task is handed over, which is why StationGoTo needs moveStarted to
// tell a walk not yet begun from one that is done.
bool HasFinished(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task == nullptr || TaskNode::HasEnded(task);
}

void AbortTasks(Character* character) {
    if (TaskController* controller = TaskControllerOf(character))  // null for a null character
        TaskControllerBase::CancelCurrent(controller);
}

// The use task with the given flag bits set and cleared, the others as its defaults.
void HandOverUseTask(Character* character, uint8_t set, uint8_t clear = 0) {
    Task8888Params params;
    Task8888Params::Init(&params);
    // The clearing comes last, so a bit named in both masks ends up off: set 0x05 with clear 0x04
    // leaves 0x01 on and 0x04 off. Bits in neither mask keep what Init gave them.
    params.flags = static_cast<uint8_t>((params.flags | set) & ~clear);
    ModuleSteps::PushTaskRecord(character, Task8888Params::kTypeId, &params, sizeof(params));
}

CharacterComponent9* SlotNine(const Character* character) {
    return CharacterComponent9::Of(character);
}

// Every state keeps the module running; the module's own update decides when it ends.
template <typename Self>
class StationState : public ModuleSteps::ModuleState<BehaviourModule43> {
public:
    // Leaving a state cancels the current task, so that a task of one state does not run on into
    // the next. A state that overrides this, as StationAimTarget does, has to cancel for itself.
    void Exit() override { AbortTasks(this->Owner()); }
    bool IsIdle() const override { return true; }
};

class StationGoTo : public StationState<StationGoTo> {
public:
    bool Tick() override;
    // Raised when the walk is handed over and not lowered again by this state, so one state object
    // asks for one walk.
    uint8_t moveStarted = 0;
};

class StationUse : public StationState<StationUse> {
public:
    void Enter(const void* /*argument*/) override {
        HandOverUseTask(Owner(), Task8888Params::kActAtOnce | Task8888Params::kUsePrimaryRecord |
                                     Task8888Params::kContinuous);
    }
    bool Tick() override;
};

class StationAimSubject : public StationState<StationAimSubject> {
public:
    bool Tick() override;
};

class StationAimTarget : public StationState<StationAimTarget> {
public:
    bool Tick() override;
    // The link made by an aim message is dropped along with the task, so a held target does not
    // outlast the state that aims at it.
    void Exit() override {
        AbortTasks(Owner());
        ObjectLink::Release(&TheModule()->heldTarget);
    }
};

bool RecordIsActive(const Character* character) {
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    return record != nullptr && record->IsActive();
}

// Works in stages over several ticks: one tick hands over the move, later ones wait until it has
// finished, and the last links the character and enters StationUse. It answers false when the
// primary record is gone.
bool StationGoTo::Tick() {
    Character* character = Owner();
    BehaviourModule43* module = TheModule();
    if (PrimaryKnowledgeRecordOf(character) == nullptr) return false;
    Station* station = StationOf(module->stationId);
    if (moveStarted == 0) {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, MoveToTaskParams::kTypeId);
        params.settings.engineKey = BehaviourModule43::kStationMoveKey;
        // The id may no longer resolve. The parameters then keep the destination that Init gave
        // them.
        if (station != nullptr) {
            params.destination = LocationRef::At(station->useTransform.position);
            params.destinationObject = station->object.id;
        }
        params.controllerRequest.hasParams = 0;
        params.controllerRequest.type = BehaviourModule43::kMoveControllerType;
        ModuleSteps::PushTaskRecord(character, MoveToTaskParams::kTypeId, &params, sizeof(params));
        moveStarted = 1;
        // Returning here leaves the finish test to a later tick, when the task it looks at is no
        // longer the one from before the walk.
        return true;
    }
    if (!HasFinished(character)) return true;
    // The link has to be set before the aiming states run, because they find their station through
    // the linked entity and not through stationId.
    LinkTo(character, station != nullptr ? station->entity : nullptr);
    BehaviourModule43::EnterStationUse(module);
    return true;
}

bool StationUse::Tick() {
    const Character* character = Owner();
    // A given target goes before the subject when both would apply. With neither, the state stays
    // as it is.
    if (AimsAtTarget(character)) {
        BehaviourModule43::EnterStationAimTarget(TheModule());
    } else if (CanCharacterActOnPrimaryRecord(character) || RecordIsActive(character)) {
        BehaviourModule43::EnterStationAimSubject(TheModule());
    }
    return true;
}

bool StationAimSubject::Tick() {
    Character* character = Owner();
    BehaviourModule43* module = TheModule();
    Station* station = BehaviourModule43::LinkedStation(character);
    // Without a linked station there is nothing to measure coverage against, so both the state and
    // the covered flag are left alone.
    if (station == nullptr) return true;
    if (AimsAtTarget(character)) {
        BehaviourModule43::EnterStationAimTarget(module);
        return true;
    }
    // This is the exact opposite of the test by which StationUse enters this state. The two have
    // to change together, or the character would switch back and forth between the states on
    // successive ticks.
    if (!CanCharacterActOnPrimaryRecord(character) && !RecordIsActive(character)) {
        BehaviourModule43::EnterStationUse(module);
        return true;
    }
    Vec4 view{};
    ViewDirectionOf(character, &view);
    Transform world;
    Transform::GetWorld(&EntityOf(character)->transform, &world);
    // The view direction is turned from the character's own space into the world and stretched to
    // a point ten units ahead. A character at (2, 0, 5) whose turned view is (0, 0, 1) aims at (2,
    // 0, 15).
    const Vec4 aim = Transform::Rotate(&world, view) * BehaviourModule43::kViewScale + world.position;
    if (CharacterComponent9* nine = SlotNine(character))
        nine->SetAimValues(aim, BehaviourModule43::kAimDefault);
    // While the aim bit is set without the target bit, the covered flag keeps its last value, and
    // KeepUseTask goes on working from that.
    if ((ControlFlagsOf(character) & kControlAimBit) == 0) {
        const bool covered = Station::Covers(station, Station::GetAimPoint(station, aim));
        module->stationFlags =
            static_cast<uint8_t>(covered ? module->stationFlags | BehaviourModule43::kSubjectCovered
                                         : module->stationFlags & ~BehaviourModule43::kSubjectCovered);
    }
    return true;
}

bool StationAimTarget::Tick() {
    Character* character = Owner();
    BehaviourModule43* module = TheModule();
    if (!AimsAtTarget(character)) {
        // The way back leads through StationUse even if the subject could be aimed at now; its
        // next tick makes that choice.
        BehaviourModule43::EnterStationUse(module);
        return true;
    }
    if (CharacterComponent9* nine = SlotNine(character))
        nine->SetAimValues(module->targetPoint, BehaviourModule43::kAimDefault);
    const Station* station = BehaviourModule43::LinkedStation(character);
    // Naming a target point is not enough: the flag raised by the separate enable message is
    // needed too. Without it the target counts as not covered, wherever the point lies.
    const bool covered = (module->stationFlags & BehaviourModule43::kAimTargetEnabled) != 0 &&
                         station != nullptr &&
                         Station::Covers(station, Station::GetAimPoint(station, module->targetPoint));
    // The target's verdict goes into the same bit as the subject's, so KeepUseTask needs to read
    // one flag whichever of the two states is aiming.
    module->stationFlags =
        static_cast<uint8_t>(covered ? module->stationFlags | BehaviourModule43::kSubjectCovered
                                     : module->stationFlags & ~BehaviourModule43::kSubjectCovered);
    return true;
}

}  // namespace

float BehaviourModule43::stationValue = 1.0f;
const StateDescriptor BehaviourModule43::kGoTo = MakeStateDescriptor<StationGoTo>("StationGoTo");
const StateDescriptor BehaviourModule43::kUse = MakeStateDescriptor<StationUse>("StationUse");
const StateDescriptor BehaviourModule43::kAimSubject =
    MakeStateDescriptor<StationAimSubject>("StationAimSubject");
const StateDescriptor BehaviourModule43::kAimTarget =
    MakeStateDescriptor<StationAimTarget>("StationAimTarget");

BehaviourModule43::BehaviourModule43() : BehaviourModule(kName) {
    ObjectLink::Construct(&heldTarget);
}

BehaviourModule43::~BehaviourModule43() = default;

// StationUse and StationAimSubject add no fields to their base, so they cannot be larger than the
// two compared here. A field added to either means adding it to this comparison.
size_t BehaviourModule43::GetLargestStateSize() const {
    return sizeof(StationGoTo) > sizeof(StationAimTarget) ? sizeof(StationGoTo) : sizeof(StationAimTarget);
}

float BehaviourModule43::QueryValue() {
    return TimedValue::Read(kValueOverrideKey, stationValue, GetEntityClock()->now);
}

Station* BehaviourModule43::LinkedStation(const Character* character) {
    return Station::OfEntity(LinkedEntityOf(character));
}

WorldEntity* BehaviourModule43::GetStationUser(const Station* station) {
    return station != nullptr ? Station::GetUser(station) : nullptr;
}

// Judges the linked station first and the claimed one second, against where the record's subject
// is now. Update asks this every time, so a subject that moves out of cover ends the run.
bool BehaviourModule43::IsStationUsable(BehaviourModule43* module, Character* character) {
    const KnowledgeEntryBase* record = UsableRecord(character);
    if (record == nullptr) return false;
    const Vec4 subject = RecordPosition(record);
    if (const Station* linked = LinkedStation(character)) {
        const WorldEntity* user = GetStationUser(linked);
        // A linked station with no user passes, but one with another user fails at once, without a
        // look at the claimed station. The claimed station below is stricter: its user must be
        // this character.
        if (user != nullptr && user != EntityOf(character)) return false;
        if (!Station::IsUsable(linked)) return false;
        // A linked station that is usable but does not cover the subject is not yet a refusal; the
        // claimed one may still do.
        if (Station::Covers(linked, subject)) return true;
    }
    if (module->stationId == -1) return false;
    const Station* claimed = StationOf(module->stationId);
    return claimed != nullptr && Station::Covers(claimed, subject) && Station::IsUsable(claimed) &&
           GetStationUser(claimed) == EntityOf(character);
}

// Settles on a station and enters the character as its user. A station that is already usable is
// kept; otherwise the nearest one that accepts the character and covers the subject is tried.
bool BehaviourModule43::FindStation(BehaviourModule43* module, Character* character) {
    if (IsStationUsable(module, character)) {
        // With no id stored, the usable station can only be the linked one, so the lines below
        // take that one over as the claim.
        if (module->stationId != -1) return true;
        Station* linked = LinkedStation(character);
        if (linked == nullptr || !ObjectId::IsLive(&linked->object)) return false;
        module->stationId = static_cast<int32_t>(ObjectId::Make(&linked->object));
        WorldEntity* entity = EntityOf(character);
        Station::SetUser(linked, entity, NowOf(entity));
        return true;
    }
    const KnowledgeEntryBase* record = UsableRecord(character);
    if (record == nullptr) return false;
    const Vec4 subject = RecordPosition(record);
    EngineObject* found[kSearchCapacity];
    const int32_t count = FindObjectsNear(found, kSearchCapacity, Station::kKind,
                                          EntityOf(character)->transform.position, kStationSearchRadius);
    // The old id is forgotten before the search, so that it cannot pass for a result when no
    // candidate qualifies.
    module->stationId = -1;
    float best = kStationMaxDistance;
    for (int32_t i = 0; i < count; ++i) {
        const Station* station = Station::OfObject(found[i]);
        if (station == nullptr || !Station::AcceptsUser(station, EntityOf(character))) continue;
        const float d = Distance3(EntityOf(character)->transform.position, found[i]->position);
        // The comparison is strict, so the first of two equally near stations stays chosen and one
        // at exactly 30 is left out. Distances of 12, 8 and 8, all covering the subject, give the
        // second.
        if (d < best && Station::Covers(station, subject)) {
            module->stationId = static_cast<int32_t>(found[i]->id);
            best = d;
        }
    }
    Station* chosen = StationOf(module->stationId);
    if (chosen == nullptr) return false;
    // A user that still resolves is judged further down; the time since the last use matters only
    // without one. The limit is 1500 whole units above 32 fraction bits: 1499 units ago is
    // refused, 1500 is accepted.
    WorldEntity* user = chosen->user.ResolveAndTouch();
    // A station let go a short while ago is left to its last user.
    if (user == nullptr && chosen->lastUse != kNeverTime &&
        NowOf(EntityOf(character)) - chosen->lastUse < kRecentUse) {
        module->stationId = -1;
        return false;
    }
    WorldEntity* entity = EntityOf(character);
    if (user != nullptr && user != entity) return false;
    Station::SetUser(chosen, entity, NowOf(entity));
    return true;
}

// Asking has an effect: when the answer is true, the character has already been entered as the
// station's user and stationId is set.
bool BehaviourModule43::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    return FindStation(this, character);
}

bool BehaviourModule43::Update(Character* character) {
    if ((stationFlags & kStopRequested) != 0 || !IsStationUsable(this, character)) return false;
    KeepUseTask(this, character);
    return IsIdle(this);
}

// A new use task is handed over only after the last one has finished, so a running task is not
// replaced on each update. The covered flag it goes by is the one the aiming states wrote last.
void BehaviourModule43::KeepUseTask(BehaviourModule43* module, Character* character) {
    const Station* linked = LinkedStation(character);
    const bool wanted =
        (module->stationFlags & kSubjectCovered) != 0 && linked != nullptr && Station::IsInUse(linked);
    if (wanted) {
        if (HasFinished(character))
            HandOverUseTask(character, Task8888Params::kActAtOnce | Task8888Params::kUsePrimaryRecord,
                            Task8888Params::kHoldTrigger);
        return;
    }
    if (ModuleSteps::CurrentTask(character) != nullptr) AbortTasks(character);
}

void BehaviourModule43::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Clears the four flag bits and keeps the upper half, for example 0x17 becomes 0x10. A stop
    // request or coverage left from an earlier run would otherwise carry over into this one.
    stationFlags &= 0xf0;
    ResetControllerSlotOf(character, 6);
    ControllerRequest request;
    request.hasParams = 0;
    request.type = kUseControllerType;
    ModuleSteps::ActivateSlotOne(character, request, kDefaultBlendTime);
    SetPostureMode(character, 2, -1);
    if (Station* linked = LinkedStation(character)) {
        stationId = static_cast<int32_t>(ObjectId::Make(&linked->object));
        WorldEntity* entity = EntityOf(character);
        Station::SetUser(linked, entity, NowOf(entity));
    }
    EnterStationGoTo(this);
}

void BehaviourModule43::End(Character* character) {
    stationFlags &= static_cast<uint8_t>(~kStopRequested);
    // The station is let go before the link is cleared, because the link is how it is found here.
    if (Station* linked = LinkedStation(character))
        Station::SetUser(linked, nullptr, NowOf(EntityOf(character)));
    LinkTo(character, nullptr);
    stationId = -1;
    AbortTasks(character);
}

// The request is only noted. The next Update sees the flag and ends the run.
uint64_t BehaviourModule43::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stationFlags |= kStopRequested;
    return 0;
}

void BehaviourModule43::OnMessage(Character* character, NamedMessage* message) {
    switch (message->id) {
        case kReleaseTargetMessage:
            ObjectLink::Release(&heldTarget);
            break;
        case kStopMessage:
            stationFlags |= kStopRequested;
            break;
        case kAimTargetMessage:
            // A message without arguments changes nothing, not even the held target. With one
            // argument the point is set, targetExtra becomes zero and no target is held, since the
            // old link is released before the third argument is looked at.
            if (message->argCount < 1) break;
            ObjectLink::Release(&heldTarget);
            targetPoint = message->Arg(0).GetVector();
            targetExtra = message->argCount >= 2 ? message->Arg(1).GetVector() : Vec4{};
            stationFlags |= kAimTargetSet;
            if (message->argCount >= 3)
                ObjectLink::Set(&heldTarget, message->sender,
                                static_cast<int32_t>(static_cast<uint32_t>(message->Arg(2).GetInt())));
            break;
        case kEnableAimTargetMessage:
            stationFlags |= kAimTargetEnabled;
            break;
        case kDisableAimTargetMessage:
            stationFlags &= static_cast<uint8_t>(~kAimTargetEnabled);
            break;
        default:
            break;
    }
    // Every message goes on to the current state, whose message operation is empty.
    (void)character;
    if (runner.GetCurrent() != nullptr) ++forwardedMessages;
}

void BehaviourModule43::OnNotification(uint64_t first, uint64_t second, uint64_t /*third*/) {
    CharacterComponent9* nine = owner != nullptr ? SlotNine(owner) : nullptr;
    // The first word points at the aim vector; the second carries the value (float bits) the
    // component takes twice.
    const auto* vector = reinterpret_cast<const Vec4*>(static_cast<uintptr_t>(first));
    // The aim is passed on whatever state the module is in; a missing owner, component or vector
    // drops the notification.
    if (nine == nullptr || vector == nullptr) return;
    float value = 0.0f;
    // The low 32 bits are copied as they are, not converted as a number: 0x3f800000 becomes 1.0.
    const uint32_t bits = static_cast<uint32_t>(second);
    std::memcpy(&value, &bits, sizeof(value));
    const float values[2] = {value, value};
    nine->SetAimValues(*vector, values);
}

void BehaviourModule43::EnterStationGoTo(BehaviourModule43* module) {
    StateRunner::SwitchTo(&module->runner, &kGoTo);
}
void BehaviourModule43::EnterStationUse(BehaviourModule43* module) {
    StateRunner::SwitchTo(&module->runner, &kUse);
}
void BehaviourModule43::EnterStationAimSubject(BehaviourModule43* module) {
    StateRunner::SwitchTo(&module->runner, &kAimSubject);
}
void BehaviourModule43::EnterStationAimTarget(BehaviourModule43* module) {
    StateRunner::SwitchTo(&module->runner, &kAimTarget);
}

// Filed under its slot, so a character whose type lists slot 43 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule43>(43);
