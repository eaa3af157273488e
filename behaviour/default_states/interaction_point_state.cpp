#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"
#include "engine/points/point_table.h"
#include "engine/tasks/task_node.h"
#include "tasks/move_to_task.h"

namespace DefaultModuleStates {
namespace {

constexpr int32_t kInteractionPointKind = 9;

// 18 (kind 9): moves to the request's interaction point; a point the table does not hold
// ends the request.
class InteractionPointState : public DefaultModuleState {
public:
    uint8_t flags = 0;
    int32_t entryId = -1;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const PointEntry* entry = PointTable::Find(GetPointTable(), character->control.pointId);
        if (entry == nullptr) {
            EndRequest();
            return;
        }
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        params.destination = LocationRef::At(entry->standing);
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const TaskNode* task = CurrentTask(character);
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) {
            SwitchTo(kInteractionPointState);
            return true;
        }
        if (IsRunning(task)) return true;
        if (character->control.reason == kInteractionPointKind) {
            Module::ReturnToDefault(GetModule(), character);
        } else {
            ChooseDefault();
        }
        return true;
    }
    // Its tasks end, the module-update bit is set, the controller slots stop applying and the
    // override id is dropped.
    void Exit() override {
        Character* character = GetCharacter();
        EndPointStateTasks(character, false);
        Character::ClearOverrideId(character);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<InteractionPointState>("interaction point");
const DefaultStateRegistration kFiled{18, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
