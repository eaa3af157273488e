#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/actors/sight_world.h"
#include "engine/core/log.h"
#include "engine/tasks/task_node.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// How far around the sub-object point a kind-22 request looks for an object to use.
constexpr float kTaskF192Factor = 2.0f;

// 27 (kind 22): uses the nearest usable object around the request's point of the character
// (where the character stands when it has no such point); a failed use is an error.
class SubObjectTaskState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = *ControlOf(character);
        WorldEntity* entity = EntityOf(character);
        Vec4 point;
        if (!Entity::GetNamedPoint(entity, control.subObjectPoint, &point))
            point = entity->transform.position;
        TaskF192Params params;
        TaskF192Params::InitNearest(&params, entity, point, kTaskF192Factor, control.requestOption);
        params.linkedEntityId = control.requestWords[0];
        params.groupStateHash = control.requestWords[1];
        PushTask(GetCharacter(), params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const TaskNode* task = CurrentTask(character);
        if (IsRunning(task)) return true;
        if (task == nullptr || TaskNode::GetStatus(task) == kTaskCompleted) {
            SwitchTo(kDefaultState);
            return true;
        }
        LogError("%s: the object use of its request failed", NameTextOf(character));
        return false;
    }
    void Exit() override {
        AbortAll(GetCharacter());
        EndRequest();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<SubObjectTaskState>("sub-object task");
const DefaultStateRegistration kFiled{27, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
