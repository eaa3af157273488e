#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// 24 (kind 15): turns as the request's vector says.
class VectorTaskState : public PushedAnyTaskState<Task5E3E::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateNavAgentController(character);
        Task5E3EParams params;
        Task5E3EParams::Init(&params);
        params.point = ControlOf(character)->placement.position;
        params.mode = ControlOf(character)->requestOption;
        params.runAction = ControlOf(character)->moveOptions[0];
        PushTask(character, params);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<VectorTaskState>("vector task");
const DefaultStateRegistration kFiled{24, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
