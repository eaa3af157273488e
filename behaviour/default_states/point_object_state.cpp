#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "components/character_component2.h"
#include "engine/actors/character_entry_registry.h"
#include "engine/points/point_object_search.h"
#include "engine/points/point_table.h"
#include "engine/tasks/task_node.h"
#include "navigation/target_slots.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task69b1.h"

namespace DefaultModuleStates {
namespace {

constexpr int32_t kMoveKind = 2;
constexpr int32_t kDefaultWithTargetState = 1;
// The point kind a filtered point search looks for.
constexpr uint8_t kFilteredPointKind = 8;

// The position the character's target slots hold: the first target of the slot it attends to;
// false while it attends to none or that target no longer resolves.
bool HeldTargetPosition(const TargetSlots* slots, Vec4* out) {
    if (slots == nullptr || slots->current < 0 || slots->current >= TargetSlots::kSlotCount) return false;
    if ((slots->occupied >> slots->current & 1u) == 0) return false;
    const TargetSlots::Entry& entry = slots->entries[slots->current];
    if (entry.targets == nullptr || entry.count <= 0) return false;
    return TargetEntry::ResolvePosition(&entry.targets[0], out);
}

// 17 (kind 8): walks to the point object nearest the position the character's target slots
// hold; without one the request becomes a plain move. Once the walk is over it lets the
// target go, to a default state while the request aims, else back to the default.
class PointObjectState : public DefaultModuleState {
public:
    uint8_t startFlag = 0;
    int32_t entryId = CharacterEntryRegistry::kNoEntry;  // the registry entry of the point taken
    void Enter(const void*) override {
        Character* character = GetCharacter();
        if (ControllerSlots* slots = ControllerSlotsOf(character)) ControllerSlots::SetApplyFlag(slots, true);
        Vec4 held{};
        PointObjectHit hit{};
        const uint8_t filter = ControlOf(character)->searchFilter != 0 ? kFilteredPointKind : 0;
        if (!HeldTargetPosition(TargetSlotsOf(character), &held) ||
            !PointObjectSearch::FindNearest(GetPointTable(), held, filter, &hit)) {
            ControlOf(character)->reason = kMoveKind;
            SwitchTo(kMoveState);
            return;
        }
        PushMove(character, hit.entry->standing);
        startFlag = 1;
        entryId = CharacterEntryRegistry::File(EntityOf(character), hit.index);
    }
    bool Tick() override {
        Character* character = GetCharacter();
        MarkArrival(character, ControlOf(character)->placement.position);
        const TaskNode* task = CurrentTask(character);
        if (task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) {
            SwitchTo(kPointObjectState);
            return true;
        }
        if (IsRunning(task) || startFlag == 0 || !MayLetTargetGo(character)) return true;
        if (!HasAimByte(character)) {
            EndRequest();
            return true;
        }
        auto* pose = static_cast<CharacterComponent2*>(OwnerComponentOf(character, 2));
        if (pose == nullptr) {
            SwitchTo(kDefaultState);
            return true;
        }
        CharacterComponent2::RefreshLinkedPose(pose);
        SwitchTo(kDefaultWithTargetState);
        return true;
    }
    // Its tasks end, the module-update bit is set, the controller slots go on applying and the
    // point's registry entry is let go.
    void Exit() override {
        EndPointStateTasks(GetCharacter(), true);
        CharacterEntryRegistry::Release(entryId);
    }

private:
    static constexpr int32_t kPointObjectState = 17;

    // The walk with an action when the first move option asks for it, else a plain move; both
    // with the request's move settings.
    static void PushMove(Character* character, const Vec4& destination) {
        MoveToTaskParams move;
        MoveToTaskParams::Init(&move, 0);
        move.destination = LocationRef::At(destination);
        move.settings = ControlOf(character)->moveSettings;
        if (ControlOf(character)->moveOptions[0] == 0) {
            PushTask(character, move);
            return;
        }
        Task69B1Params params;
        Task69B1Params::Init(&params);
        params.move.destination = move.destination;
        params.move.settings = move.settings;
        PushTask(character, params);
    }
    // No current target, no component answering for it, or that component is done with it.
    static bool MayLetTargetGo(const Character* character) {
        const void* target = EntityOf(character)->GetCurrentTarget();
        if (target == nullptr) return true;
        const CharacterComponentTable* table = ComponentTableOf(character);
        const TableComponent* link = table != nullptr ? table->GetTargetHandler(target) : nullptr;
        return link == nullptr || link->ReleasesTarget();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<PointObjectState>("point object");
const DefaultStateRegistration kFiled{17, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
