#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "engine/motion/entity_placement.h"
#include "engine/tasks/task_node.h"
#include "tasks/held_tasks.h"
#include "tasks/static_type_record_a.h"

namespace DefaultModuleStates {
namespace {

// The blend a state that gives up its move stops the character with.
constexpr float kStopBlend = 0.2f;

// 20 (reached only through its switch routine): keeps its place near the request's target.
class ScriptedTaskState : public PushedTaskState<TaskD828::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateController(character, kLocomotionSlot, kWalkController);
        TaskD828Params params;
        PushTask(character, *TaskD828Params::Init(&params, 0));
    }
    // The task of the diagnostic class does not count: the character stops and the request ends.
    bool Tick() override {
        Character* character = GetCharacter();
        if (RunsTask(character, TaskD828::kTypeId) &&
            !TaskNode::IsOfType(CurrentTask(character), StaticTypeRecordA()))
            return true;
        Entity::StopMove(EntityOf(character), kStopBlend);
        EndRequest();
        return false;
    }
    void Exit() override { EndMoveStateTasks(GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<ScriptedTaskState>("scripted task");
const DefaultStateRegistration kFiled{20, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
