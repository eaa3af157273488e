#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// 20 (reached only through its switch routine): keeps its place near the request's target.
class ScriptedTaskState : public PushedTaskState<TaskD828::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateController(character, kLocomotionSlot, kWalkController);
        TaskD828Params params;
        PushTask(character, *TaskD828Params::Init(&params, 0));
    }
    void Exit() override { EndMoveStateTasks(GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<ScriptedTaskState>("scripted task");
const DefaultStateRegistration kFiled{20, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
