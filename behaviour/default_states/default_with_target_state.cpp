#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/world/messages.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

constexpr uint64_t kDefaultTargetEvent = 0x3afc600f2547843a;

// 1: the default state with a target whose selector is 0: keeps an item-use task, held
// while the module's message hold is on.
class DefaultWithTargetState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        EventQueue::PostNamed(GetGlobalMessageQueue(), kDefaultTargetEvent,
                              TypedValue::MakeKey(EntityOf(character)->scriptId));
        if (ControlOf(character)->equipRequest != 0) RequestEquipModeOf(character, 1, -1);
        PushUseTask();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (!RunsTask(character, Task12C1::kTypeId)) PushUseTask();
        if (EntityOf(character)->GetCurrentTarget() == nullptr) ChooseDefault();
        if (auto* task = dynamic_cast<Task12C1*>(CurrentTask(character)))
            task->SetHold((GetModule()->moduleFlags & Module::kMessageHold) != 0);
        return IsIdle();
    }
    bool IsIdle() const override {
        return DefaultAnswer(GetModule(), GetCharacter()) || !IsRunning(CurrentTask(GetCharacter()));
    }

private:
    // Only a character that may use the feature gets the item-use task, then or later.
    void PushUseTask() const {
        if (!CanCharacterUseFeature(GetCharacter())) return;
        Task12C1Params params;
        PushTask(GetCharacter(), *Task12C1Params::Init(&params));
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<DefaultWithTargetState>("default with target");
const DefaultStateRegistration kFiled{1, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
