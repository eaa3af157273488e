#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"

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
        ControlOf(GetCharacter())->reason = kMoveKind;
        SwitchTo(kMoveState);
    }
    // Its tasks end, the module-update bit is set and the controller slots go on applying.
    void Exit() override { EndPointStateTasks(GetCharacter(), true); }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PointObjectState>("point object");
const DefaultStateRegistration kFiled{17, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
