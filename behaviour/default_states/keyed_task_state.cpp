/*
 * Entry pushes one task built from the request's value, and the state then lasts while the
 * character runs a task of whatever type.
 */
#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/world/entity_targets.h"
#include "tasks/task259c.h"

namespace DefaultModuleStates {
namespace {

// 26 (kind 21): a keyed task on the object the request names.
class KeyedTaskState : public PushedAnyTaskState<Task259C::kTypeId> {
public:
    void Enter(const void*) override {
        Task259CParams params;
        Task259CParams::Init(&params);
        // Resolved once on entry, so a later change of the record's value does not reach the
        // pushed task.
        params.anchorObject = ObjectId::Resolve(static_cast<uint32_t>(ControlOf(GetCharacter())->taskValue));
        PushTask(GetCharacter(), params);
    }
    bool Tick() override {
        // Marked before the base looks at the task, so the request already counts as served while
        // the task still runs.
        MarkRequestServed(GetCharacter());
        return PushedAnyTaskState::Tick();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<KeyedTaskState>("keyed task");
const DefaultStateRegistration kFiled{26, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
