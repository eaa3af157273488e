#include "behaviour/default_states/default_module_state.h"

#include "components/character_component19.h"

namespace DefaultModuleStates {
namespace {

// 3 (kind 24; the default choice with a linked entity): the slot 19 component starts the
// request its relay holds; its engaging pauses under the message hold and resumes after.
class LinkedEntityState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        if (CharacterComponent19* component = UsePointComponent(GetCharacter())) component->RelayRequest();
    }
    bool Tick() override {
        if (CharacterComponent19* component = UsePointComponent(GetCharacter())) {
            const TargetFollowController* controller = component->GetController();
            if ((GetModule()->moduleFlags & Module::kMessageHold) != 0) {
                if (component->IsEngaging()) component->StopEngage();
            } else if (controller != nullptr && controller->IsPaused()) {
                component->StartEngage();
            }
        }
        return IsIdle();
    }
    bool IsIdle() const override { return DefaultAnswer(GetModule(), GetCharacter()); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<LinkedEntityState>("linked entity");
const DefaultStateRegistration kFiled{3, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
