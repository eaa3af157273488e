#include "behaviour/default_states/default_module_state.h"

#include "components/character_component19.h"

namespace DefaultModuleStates {
namespace {

// 6 (kind 25): the slot 19 component boards the partner at its best use point; the state stays
// while the boarding action, the placing or the use runs, until the character is aboard.
class PartnerBoardingState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        EntityHandle partner;
        CharacterComponent19* component = PartnerUseComponent(&partner);
        if (component == nullptr) return;
        component->StartBoarding(partner);
    }
    bool Tick() override {
        const CharacterComponent19* component = UsePointComponent(GetCharacter());
        if (component != nullptr && !component->IsAboard() &&
            (component->IsBoarding() || component->IsPlacing() || component->IsUsing()))
            return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PartnerBoardingState>("partner boarding");
const DefaultStateRegistration kFiled{6, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
