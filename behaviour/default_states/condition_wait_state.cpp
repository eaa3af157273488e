/*
 * Keeps the character in this state while its component table reports a condition bit that the
 * request also names, and ends the request on the first tick without an overlap. It pushes no
 * task.
 */
#include "behaviour/default_states/default_module_state.h"

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"

namespace DefaultModuleStates {
namespace {

// 13 (kind 16): waits while the component table reports a condition the request's masks name.
class ConditionWaitState : public DefaultModuleState {
public:
    bool Tick() override {
        const Character* character = GetCharacter();
        uint64_t masks[2] = {};
        CharacterComponentTable::GetConditionMasks(ComponentTableOf(character), masks);
        const uint64_t* wanted = ControlOf(character)->conditionMasks;
        // One shared bit in either word is enough: reported 6 against wanted 4 keeps waiting,
        // reported 2 does not. A request whose words are both zero ends on its first tick.
        if ((masks[0] & wanted[0]) != 0 || (masks[1] & wanted[1]) != 0) return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<ConditionWaitState>("condition wait");
const DefaultStateRegistration kFiled{13, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
