/*
 * Runs a single task aimed at a point taken from the secondary knowledge record, then holds the
 * module back for a cooldown. Activate posts the start event and enters the one state, which
 * pushes the task on entry and polls it on each tick. When the task no longer runs, the state
 * posts the done event and returns false. End stamps the time that WantsActivation measures the
 * cooldown from.
 */
#include "behaviour/modules/behaviour_module18.h"

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/knowledge_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_settings.h"
#include "character/class/character_component_table.h"
#include "character/class/item_handler.h"
#include "character/core/character_definition.h"
#include "engine/tasks/task_node.h"
#include "engine/world/messages.h"
#include "tasks/held_tasks.h"

namespace {

using Module = BehaviourModule18;

// A normal finish leaves no running task, so Exit then only cancels. Leaving early finds the task
// still running and goes through Interrupt first; cancelling before that test would hide the
// difference.
class TaskStateObject : public ModuleSteps::ModuleState<Module> {
public:
    void Enter(const void* /*argument*/) override { StartTask(); }
    bool Tick() override { return goOn = WaitTask(); }
    bool IsIdle() const override { return goOn; }
    // The runner keeps no interrupt of its own: a state left while its task still runs was
    // cut off, and the item's action and the facing are settled before the task goes.
    void Exit() override {
        Character* c = Owner();
        if (ModuleSteps::IsRunning(ModuleSteps::CurrentTask(c))) Interrupt(c);
        ModuleSteps::CancelTask(c);
    }

private:
    void StartTask() {
        Character* c = Owner();
        const KnowledgeEntryBase* record = SecondaryKnowledgeRecordOf(c);
        // Without a record, or in an exclusive state, no task is pushed. The state is still
        // entered, and a tick that finds nothing running posts the done event and ends it.
        if (record == nullptr || IsCharacterInExclusiveState(c)) return;
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        ClassOffsetPointOf(c, &params.target, KnowledgeReads::GetPointA(record));
        params.secondVector = Vec4{};
        // Init runs first and the flags are OR-ed in, so option bits it set are kept.
        params.options |= Module::kTaskFlags;
        params.actionKind = Module::kTaskMode;
        ModuleSteps::PushTask(c, Module::kTaskType, params);
    }

    bool WaitTask() {
        if (ModuleSteps::IsRunning(ModuleSteps::CurrentTask(Owner()))) return true;
        EventQueue::PostNamed(GetGlobalMessageQueue(), Module::kDoneEvent);
        return false;
    }

    static void Interrupt(Character* c) {
        // The item handler is optional, but the request to face the default way is made with or
        // without one.
        if (ItemHandler* handler = CharacterComponentTable::GetItemHandler(ComponentTableOf(c)))
            ItemHandler::StopAction(handler);
        RequestFaceDefaultOf(c, Module::kFaceDefaultDuration);
    }

    bool goOn = true;
};

}  // namespace

const StateDescriptor BehaviourModule18::kTaskState =
    MakeStateDescriptor<TaskStateObject>("BehaviourModule18::TaskState");

size_t BehaviourModule18::GetLargestStateSize() const {
    return kTaskState.size;
}

// The result is in clock units with whole seconds in the upper 32 bits, so the default of 60 s
// becomes 60 << 32.
GameTime BehaviourModule18::GetCooldown(const Character* character) {
    const BehaviourSettingsRecord* settings = BehaviourSettingsOf(character);
    return SecondsToTime(settings != nullptr ? settings->secondaryTaskCooldownSeconds
                                             : kDefaultCooldownSeconds);
}

// Update repeats this test while the task runs, so a lost secondary record or a blocked equip
// state ends the module early.
bool BehaviourModule18::WantsActivation(const Character* character) const {
    const CharacterDefinition* definition = DefinitionOf(character);
    if (definition == nullptr || definition->placesSecondaryTask == 0) return false;
    // A wait of exactly the cooldown is enough: with 60 s and an end at 100 s, 159 s is refused
    // and 160 s passes.
    if (ModuleSteps::Now(this) - lastEndStamp < GetCooldown(character)) return false;
    if (IsCharacterEquipBlocked(character) || IsCharacterInExclusiveState(character)) return false;
    if (SecondaryKnowledgeRecordOf(character) == nullptr) return false;
    const CharacterComponentB* component =
        CharacterComponentTable::GetComponentB(ComponentTableOf(character));
    if (component != nullptr && component->IsEngaged()) return false;
    return SelectedEntryRecordOf(character) == nullptr;
}

bool BehaviourModule18::CanActivate(Character* character, uint64_t* /*outValue*/) {
    return WantsActivation(character);
}

bool BehaviourModule18::Update(Character* character) {
    if (stopRequested != 0 || !WantsActivation(character)) return false;
    return IsIdle(this);
}

// Takes no controller request and sets no apply flag, so End has nothing to give back.
void BehaviourModule18::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    ResetControllerSlotOf(character, 6);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kStartEvent);
    stopRequested = 0;
    StateRunner::SwitchTo(&runner, &kTaskState);
}

void BehaviourModule18::End(Character* /*character*/) {
    // Stamped however the module ended, so an interrupted or stopped run also starts the full
    // cooldown.
    lastEndStamp = ModuleSteps::Now(this);
}

uint64_t BehaviourModule18::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    // Stays set until the next Activate; until then Update returns false.
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 18 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule18>(18);
