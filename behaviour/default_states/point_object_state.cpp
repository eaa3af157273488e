#include "behaviour/default_states/default_module_state.h"

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "tasks/controller_slots.h"

namespace DefaultModuleStates {
namespace {

constexpr int32_t kMoveKind = 2;

// 17 (kind 8): without a point object near the request the request becomes a plain move.
class PointObjectState : public DefaultModuleState {
public:
    uint8_t startFlag = 0;
    int32_t entryId = -1;
    // With no point object held for the character the request becomes a plain move.
    void Enter(const void*) override {
        GetCharacter()->control.reason = kMoveKind;
        SwitchTo(kMoveState);
    }
    // Its tasks end, the module-update bit is set and the controller slots go on applying.
    void Exit() override {
        Character* character = GetCharacter();
        AbortAll(character);
        if (character->behaviourState != nullptr)
            character->behaviourState->flags |= BehaviourStateRecord::kModuleRan;
        if (character->controllerSlots != nullptr)
            ControllerSlots::SetApplyFlag(character->controllerSlots, true);
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PointObjectState>("point object");
const DefaultStateRegistration kFiled{17, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
