/*
 * Enter copies the control record into a single walking task, and Tick then only watches that task
 * and the record's kind. While the kind still matches, the request ends as soon as the task is
 * gone, over or arrived. A changed kind leaves the choice of state to the module.
 */
#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

constexpr int32_t kTakePointKind = 3;

// 10 (kind 3): walks to the request's place and takes it, with the request's settings.
class InteractState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = *ControlOf(character);
        Task42A7Params params;
        Task42A7Params::Init(&params);
        Transform::SetPosition(&params.targetTransform, control.placement.position);
        params.targetLocation = LocationRef::At(control.placement.position);
        params.settings.direction = control.direction;
        params.settings.hasDirection = 1;
        params.settings.intSettingA = control.options[0];
        params.recordName = control.nameId;
        params.waitWhenBlocked = control.moveOptions[0];
        params.finishOnBlockTimeout = control.moveOptions[1];
        PushTask(character, params);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        EvaluateSelectionSetOf(character);
        // The kind is read afresh each tick: if it has become 5, say, the state chooses anew and
        // neither ends the request nor marks it served.
        if (ControlOf(character)->reason != kTakePointKind) {
            ChooseDefault();
            return true;
        }
        const auto* task = dynamic_cast<const Task42A7*>(CurrentTask(character));
        // A missing task or one of another type casts to null and counts as finished, since
        // nothing here pushes the walk again.
        if (task != nullptr && IsRunning(task) && task->arrived == 0) return true;
        EndRequest();
        MarkRequestServed(character);
        return false;
    }
    void Exit() override { EndMoveRequestState(GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<InteractState>("interact");
const DefaultStateRegistration kFiled{10, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
