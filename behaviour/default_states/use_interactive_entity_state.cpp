#include "behaviour/default_states/default_module_state.h"

#include "behaviour/behaviour_module0.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character_records.h"
#include "engine/core/log.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_node.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

constexpr float kStopBlend = 0.2f;

// 25 (kind 23): uses the interactive entity the request names, through a use task.
class UseInteractiveEntityState : public DefaultModuleState {
public:
    int32_t objectId = -1;
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const WorldEntity* entity = Module::FindNamedInteractiveEntity(character);
        if (entity == nullptr) {
            LogError("%s: no interactive entity is registered under the request's name",
                     NameTextOf(character));
            Locomotion::Stop(EntityOf(character), kStopBlend);
            ChooseDefault();
            return;
        }
        objectId = entity->id;
        UseInteractiveEntityTaskParams params;
        UseInteractiveEntityTaskParams::Init(&params, static_cast<uint32_t>(entity->id));
        PushTask(character, params);
        ActivateNavAgentController(character);
        if (BehaviourStateRecord* state = BehaviourStateOf(character))
            state->requestNameId = ControlOf(character)->nameId;
    }
    bool Tick() override {
        Character* character = GetCharacter();
        const TaskNode* task = CurrentTask(character);
        if (IsRunning(task)) return true;
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) {
            LogError("%s: the use of the interactive entity failed", NameTextOf(character));
            if (KeptEntityIsTarget(character)) Locomotion::Stop(EntityOf(character), kStopBlend);
        }
        EndRequest();
        SwitchTo(0);
        return false;
    }

private:
    // The entity kept at entry (its name still stands for it) is the character's target.
    bool KeptEntityIsTarget(const Character* character) const {
        const WorldEntity* kept = Module::FindNamedInteractiveEntity(character);
        return kept != nullptr && kept->id == objectId && EntityOf(character)->GetCurrentTarget() == kept;
    }
};

constexpr StateDescriptor kDescriptor =
    MakeStateDescriptor<UseInteractiveEntityState>("use interactive entity");
const DefaultStateRegistration kFiled{25, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
