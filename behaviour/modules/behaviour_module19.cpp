/*
 * Sends the character to an interaction point, keeps it waiting there for a set span and then
 * marks its primary knowledge record. Activate announces which of the record's two stamps is
 * newer, requests a controller and enters the single wait state. That state claims a point,
 * watches the walk and times the wait, returning false when it is done or has no point to use.
 * Update ends the module sooner if a stop was requested or WantsActivation no longer holds. End
 * undoes the apply flag and controller slot that Activate set up.
 */
#include "behaviour/modules/behaviour_module19.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_control.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/knowledge_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/core/character_definition.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "knowledge/entries/actor_knowledge.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"

namespace {

using Module = BehaviourModule19;

// Moves through three phases told apart by two fields: walkHanded 0 is still claiming, 1 with
// waitStartStamp at kNeverTime is walking, and a real stamp is waiting. Enter resets both, so a
// new run starts from claiming.
class WaitStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override {
        ResetInteractionListOf(Owner(), Module::kPointKind);
        walkHanded = 0;
        waitStartStamp = kNeverTime;
    }
    bool Tick() override { return goOn = WaitTick(); }
    bool IsIdle() const override { return goOn; }
    void Exit() override { ModuleSteps::CancelTask(Owner()); }

    uint8_t walkHanded = 0;
    GameTime waitStartStamp = kNeverTime;

private:
    bool WaitTick() {
        Character* c = Owner();
        if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(ComponentTableOf(c)))
            ItemHandler::Update(handler);
        if (walkHanded == 0) return ClaimPoint(c);
        const GameTime now = ModuleSteps::Now(TheModule());
        // Pushed forward on each tick from the claim on, during the walk as well as the wait. Once
        // ticking stops, the stamp runs out kHoldSpan after the last tick.
        SetHoldUntilStamp(c, now + Module::kHoldSpan);
        if (ModuleSteps::IsRunning(ModuleSteps::CurrentTask(c))) return true;
        // The sentinel makes this block run once per entry, so the wait event is posted a single
        // time, on the first tick that finds the walk over.
        if (waitStartStamp == kNeverTime) {
            waitStartStamp = now;
            EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kWaitEvent);
        }
        if (now - waitStartStamp <= Module::kWaitSpan) return true;
        // The record is fetched again here instead of being kept from the start, as it may have
        // changed during the wait. With no record or no knowledge the mark is skipped and the
        // state still ends.
        if (KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(c))
            if (ActorKnowledge* knowledge = KnowledgeOf(c)) ActorKnowledge::MarkEntry2(knowledge, record);
        return false;
    }

    bool ClaimPoint(Character* c) {
        InteractionRecord point;
        InteractionRecord::Init(&point);
        // False means no answer yet, so the claim is tried again next tick; true with an invalid
        // record ends the state without an event.
        if (!FindFreeInteractionPointOf(c, Module::kPointKind, &point, false, nullptr, false)) return true;
        if (!InteractionRecord::IsValid(&point)) return false;
        SetInteractionRecordOf(c, point, false);
        ModuleSteps::WalkToPoint(c, point);
        walkHanded = 1;
        return true;
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule19::kWaitState =
    MakeStateDescriptor<WaitStateObject>("BehaviourModule19::WaitState");

size_t BehaviourModule19::GetLargestStateSize() const {
    // There is one state, so its size is the largest; a second state would need a real comparison
    // here.
    return kWaitState.size;
}

// The record must also be alerted, and because Update repeats the test, a record that stops being
// alerted cuts the wait short before it is marked.
bool BehaviourModule19::WantsActivation(const Character* character) {
    if (DefinitionOf(character)->waitsAtPoints == 0) return false;
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr) return false;
    const CharacterComponentB* component =
        CharacterComponentTable::GetComponentB(ComponentTableOf(character));
    if (component != nullptr && component->IsEngaged()) return false;
    if (SelectedEntryRecordOf(character) != nullptr) return false;
    return record->IsAlerted();
}

// Compares ages, so the smaller one is the newer stamp: at 100 s, stamps A at 90 s and B at 70 s
// give ages 10 and 30, and A wins. Equal ages, or no record, give kStampBNewer.
uint64_t BehaviourModule19::NewerStampEvent(const Character* character) {
    const KnowledgeEntryBase* record = PrimaryKnowledgeRecordOf(character);
    if (record == nullptr) return kStampBNewer;
    const GameTime now = KnowledgeReads::Now(record);
    const GameTime sinceA = now - KnowledgeReads::GetStampA(record);
    const GameTime sinceB = now - KnowledgeReads::GetStampB(record);
    return sinceA < sinceB ? kStampANewer : kStampBNewer;
}

bool BehaviourModule19::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return WantsActivation(character);
}

bool BehaviourModule19::Update(Character* character) {
    if (stopRequested != 0 || !WantsActivation(character)) return false;
    return IsIdle(this);
}

void BehaviourModule19::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, 6);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
    // The key is worked out at activation, so it describes the record as it stood before the wait.
    EventQueue::PostNamed(GetGlobalMessageQueue(), kStartEvent,
                          TypedValue::MakeKey(NewerStampEvent(character), 7));
    ControllerRequest request;
    request.type = kController;
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds);
    stopRequested = 0;
    StateRunner::SwitchTo(&runner, &kWaitState);
}

// Runs after early stops too, so the flag and slot 1 are released even if no point was ever
// claimed.
void BehaviourModule19::End(Character* character) {
    lastEndStamp = ModuleSteps::Now(this);
    if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, false);
    ResetControllerSlotOf(character, 1);
}

uint64_t BehaviourModule19::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Leaves the wait state as it is; the next Update sees the flag and returns false.
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 19 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule19>(19);
