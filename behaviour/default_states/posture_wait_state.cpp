#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "components/table_parts.h"
#include "engine/motion/entity_placement.h"

namespace DefaultModuleStates {
namespace {

// How quickly the character's movement stops when the wait begins.
constexpr float kStopBlend = 0.2f;

// 14 (kind 17): the character stops, then waits until it takes the requested posture mode and
// its item holder is no longer busy.
class PostureWaitState : public DefaultModuleState {
public:
    void Enter(const void*) override { Entity::StopMove(EntityOf(GetCharacter()), kStopBlend); }
    bool Tick() override {
        const Character* character = GetCharacter();
        const EquipmentComponent* holder = ItemHolderOf(character);
        if ((holder != nullptr && holder->IsBusy()) ||
            PostureModeOf(character) != ControlOf(character)->requestedPosture)
            return true;
        EndRequest();
        return false;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PostureWaitState>("posture wait");
const DefaultStateRegistration kFiled{14, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
