#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"

namespace DefaultModuleStates {
namespace {

// 14 (kind 17): waits until the character takes the requested posture mode.
class PostureWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        const Character* character = GetCharacter();
        if (PostureModeOf(character) != ControlOf(character)->requestedPosture) return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PostureWaitState>("posture wait");
const DefaultStateRegistration kFiled{14, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
