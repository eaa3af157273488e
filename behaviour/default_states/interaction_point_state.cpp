#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/actors/character_entry_registry.h"
#include "engine/points/point_table.h"
#include "engine/tasks/task_node.h"
#include "tasks/move_to_task.h"
#include "tasks/task69b1.h"

namespace DefaultModuleStates {
namespace {

constexpr int32_t kInteractionPointKind = 9;

// 18 (kind 9): moves to the request's interaction point; a point the table does not hold
// ends the request. While an aim byte is set the move is the aimed walk, pushed again
// whenever none runs and the character's engine state allows it.
class InteractionPointState : public DefaultModuleState {
public:
    uint8_t flags = 0;
    int32_t entryId = CharacterEntryRegistry::kNoEntry;  // the registry entry of the point taken
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const PointEntry* entry = PointTable::Find(GetPointTable(), ControlOf(character)->pointId);
        if (entry == nullptr) {
            EndRequest();
            return;
        }
        destination_ = entry->standing;
        entryId = CharacterEntryRegistry::File(EntityOf(character), ControlOf(character)->pointId);
        PushMove(character);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        if (!RunsTask(character, Task69B1::kTypeId) && HasAimByte(character) &&
            !IsCharacterInState(character, 0))
            PushMove(character);
        EvaluateSelectionSetOf(character);
        const TaskNode* task = CurrentTask(character);
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) {
            SwitchTo(kInteractionPointState);
            return true;
        }
        if (IsRunning(task)) return true;
        if (ControlOf(character)->reason == kInteractionPointKind) {
            Module::ReturnToDefault(GetModule(), character);
        } else {
            ChooseDefault();
        }
        return true;
    }
    // Its tasks end, the module-update bit is set, the controller slots stop applying, the
    // point's registry entry is let go and the override id is dropped.
    void Exit() override {
        Character* character = GetCharacter();
        EndPointStateTasks(character, false);
        CharacterEntryRegistry::Release(entryId);
        ClearOverrideIdOf(character);
    }

private:
    // The aimed walk while an aim byte is set, else a plain move.
    void PushMove(Character* character) const {
        MoveToTaskParams move;
        MoveToTaskParams::Init(&move, 0);
        move.destination = LocationRef::At(destination_);
        if (!HasAimByte(character)) {
            PushTask(character, move);
            return;
        }
        Task69B1Params params;
        Task69B1Params::Init(&params);
        params.move.destination = move.destination;
        params.action.request = AimRequest(character);
        PushTask(character, params);
    }

    Vec4 destination_{};
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<InteractionPointState>("interaction point");
const DefaultStateRegistration kFiled{18, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
