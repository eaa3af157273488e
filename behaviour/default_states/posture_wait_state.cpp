#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"

namespace DefaultModuleStates {
namespace {

// 14 (kind 17): waits until the character takes the requested posture mode.
class PostureWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        const Character* character = GetCharacter();
        if (character->postureMode != character->control.requestedPosture) return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PostureWaitState>("posture wait");
const DefaultStateRegistration kFiled{14, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
