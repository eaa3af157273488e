#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "components/character_component19.h"

namespace DefaultModuleStates {
namespace {

// 5 (kind 26): the slot 19 component starts a use on the partner of the distinguished
// character's group; the request ends once the approach is over or the engage action ended.
class PartnerActionState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        EntityHandle partner;
        CharacterComponent19* component = PartnerUseComponent(&partner);
        if (component == nullptr) return;
        UseRequest request;
        UseRequest::Init(&request);
        request.target = partner;
        request.mode = UseRequest::kApproachFromSide;
        component->Request(request);
    }
    bool Tick() override {
        const Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        const bool inProgress = (ControlFlagsOf(character) & Module::kRequestInProgress) != 0;
        if (inProgress && component != nullptr && !component->IsApproachOver() && !component->IsEngageOver())
            return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PartnerActionState>("partner action");
const DefaultStateRegistration kFiled{5, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
