/*
 * Runs a point tour as a single state and spaces the tours by comparing the primary record's time
 * with the owner's last action stamp. CanActivate makes that comparison, TaskEnter pushes the
 * tour, and TaskTick watches it and writes a new stamp when it is over. A veto on the character
 * bypasses the spacing and makes Update start tour after tour. A stop request is checked before
 * the veto, so it ends the module in either case.
 */
#include "behaviour/modules/behaviour_module8.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/variant_e_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/variants/character_variants.h"
#include "engine/tasks/task_node.h"
#include "engine/world/entity_queries.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/task934b.h"

namespace {

// Keeps TaskTick's last answer in goOn so that IsIdle can repeat it between ticks. It starts as
// true because no tick has yet found the tour over.
class TaskStateObject : public RunnerState {
public:
    void Enter(const void* /*argument*/) override { static_cast<BehaviourModule8*>(owner)->TaskEnter(); }
    bool Tick() override {
        goOn = static_cast<BehaviourModule8*>(owner)->TaskTick();
        return goOn;
    }
    void Exit() override {
        if (Character* character = static_cast<BehaviourModule8*>(owner)->owner)
            ModuleSteps::CancelTask(character);
    }
    bool IsIdle() const override { return goOn; }
    bool goOn = true;
};

bool HasFreshPrimary(const Character* character) {
    return VariantESteps::PassesThirdTest(Character::GetPrimaryKnowledgeRecord(character));
}

// A missing task counts as over just like one that has stopped running, so a tour that never got a
// task doesn't hold the state open.
bool TaskOver(const Character* character) {
    const TaskNode* task = ModuleSteps::CurrentTask(character);
    return task == nullptr || !ModuleSteps::IsRunning(task);
}

}  // namespace

const StateDescriptor BehaviourModule8::kTaskState = MakeStateDescriptor<TaskStateObject>("tour");

size_t BehaviourModule8::GetLargestStateSize() const {
    return sizeof(TaskStateObject);
}

void BehaviourModule8::EnterTaskState() {
    StateRunner::SwitchTo(&runner, &kTaskState);
}

bool BehaviourModule8::CanActivate(Character* character, uint64_t* /*outValue*/) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return false;
    // Under a veto neither a primary record nor the 300 s spacing is required.
    if (e->IsVetoed()) return true;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(e);
    if (!VariantESteps::PassesThirdTest(record)) return false;
    GameTime age = 0;
    record->TimeSince(&age);
    // Now minus the record's age is the moment the record dates from. With now at 1000 s and an
    // age of 100 s that is 900 s: a last action at 500 s allows the tour (900 >= 800), one at 650
    // s does not (900 < 950).
    const GameTime moment = VariantESteps::Now(this) - age;
    return moment >= CharacterVariantE::GetLastActionStamp(e) + SecondsToWorldTime(kRefreshSeconds);
}

void BehaviourModule8::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr) return;
    if (e->selectedEntry != 1) Character::SetModeCode(e, 5, -1);
    // The behaviour state is optional; without it the run is simply not noted.
    if (e->behaviourState != nullptr) e->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    e->ResetQuery(0);
    EnterTaskState();
}

bool BehaviourModule8::Update(Character* character) {
    const CharacterVariantE* e = CharacterVariantE::Cast(character);
    if (e == nullptr || (moduleFlags & kStopRequested) != 0) return false;
    // While vetoed, neither the record's freshness nor the state's idle answer is looked at. The
    // finished state is entered again, and the module stays active.
    if (e->IsVetoed()) {
        if (TaskOver(e)) {
            EnterTaskState();
            StateRunner::Sync(&runner);
        }
        return true;
    }
    return HasFreshPrimary(e) && IsIdle(this);
}

void BehaviourModule8::End(Character* character) {
    if (CharacterVariantE::Cast(character) == nullptr ||
        Character::GetPrimaryKnowledgeRecord(character) == nullptr)
        return;
    PostCharacterValueEvent(kEndEvent, character, kEventValue);
}

uint64_t BehaviourModule8::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                           const char* /*second*/) {
    RequestStop();
    return 0;
}

void BehaviourModule8::TaskEnter() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(e);
    Vec4 probe;
    // A veto can start a tour without a primary record, so the owner's own probe position serves
    // as the centre then.
    const Vec4 centre =
        record != nullptr ? VariantESteps::RecordPosition(record) : *e->GetProbePosition(&probe);
    VariantESteps::PushTour(e, CharacterVariantE::GetRequiredEntry(e)->mainTour, centre, 0);
}

bool BehaviourModule8::TaskTick() {
    CharacterVariantE* e = VariantESteps::Owner(this);
    if (e == nullptr) return false;
    const EntityStatus* status = e->GetStatusObject();
    // Posted on every tick on which status bit 0 is clear, including the tick that finds the tour
    // over.
    if (status != nullptr && !status->Test(0)) PostCharacterValueEvent(kExcludedEvent, e, kEventValue);
    if (!TaskOver(e)) return true;
    // This stamp is what CanActivate adds 300 s to. Without it the same record would qualify again
    // as soon as the tour ended.
    CharacterVariantE::SetLastActionStamp(e, VariantESteps::Now(this));
    PostCharacterValueEvent(kTourOverEvent, e, kEventValue);
    return false;
}

// Filed under its slot, so a variant-E character whose type lists slot 8 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule8>(8);
