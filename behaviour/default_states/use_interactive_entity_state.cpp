#include "behaviour/default_states/default_module_state.h"

#include "character/class/character.h"
#include "engine/core/log.h"

namespace DefaultModuleStates {
namespace {

// 25 (kind 23): the named interactive entity is not found: an error, and the default choice.
class UseInteractiveEntityState : public DefaultModuleState {
public:
    int32_t objectId = -1;
    void Enter(const void*) override {
        LogWarning("%s: no interactive entity is registered under the request's name",
                   GetCharacter()->GetNameText());
        ChooseDefault();
    }
};

constexpr StateDescriptor kDescriptor =
    MakeStateDescriptor<UseInteractiveEntityState>("use interactive entity");
const DefaultStateRegistration kFiled{25, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
