#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "components/character_component19.h"
#include "tasks/task8888.h"

namespace DefaultModuleStates {
namespace {

// 4 (kind 27): the slot 19 component engages; a Task8888 is kept running until the engage
// action ends. Without the component there is no action to wait for.
class ComponentActionState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        ActivateController(character, kActionSlot, kActionController);
        RequestEquipModeOf(character, 1, -1);
        if (CharacterComponent19* component = UsePointComponent(character)) component->StartEngage();
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const CharacterComponent19* component = UsePointComponent(character);
        if (component == nullptr || component->IsEngageOver()) {
            Module::ReturnToDefault(GetModule(), character);
            return false;
        }
        if (!IsRunning(CurrentTask(character))) {
            Task8888Params params;
            params.flags = Task8888Params::kEnabled;
            Push(character, 1, Task8888Params::kTypeId, &params, sizeof(params));
        }
        return true;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<ComponentActionState>("component action");
const DefaultStateRegistration kFiled{4, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
