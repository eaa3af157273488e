#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"

namespace DefaultModuleStates {
namespace {

// 12 (kind 4): lasts the request's duration (a zero duration ends at the first update).
class TimedWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        if (TimeInState() < ControlOf(GetCharacter())->duration) return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<TimedWaitState>("wait");
const DefaultStateRegistration kFiled{12, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
