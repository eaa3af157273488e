/*
 * Entry hands the request's vector to one task, and the base then ends the request once no such
 * task runs.
 */
#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// 30 (kind 30): moves by the request's vector, taken in the character's frame.
class LocalMoveState : public PushedTaskState<Task3F2D::kTypeId> {
public:
    void Enter(const void*) override {
        Task3F2DParams params;
        Task3F2DParams::Init(&params);
        params.point = ControlOf(GetCharacter())->direction;
        params.hasPoint = 1;
        // Pushed in mode 2, not the default 1; its type must stay the base's template argument, or
        // Tick would end the request at once.
        PushTask(GetCharacter(), params, 2);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<LocalMoveState>("local move");
const DefaultStateRegistration kFiled{30, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
