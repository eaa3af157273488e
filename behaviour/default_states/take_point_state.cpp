#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_control.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "engine/points/point_object_search.h"
#include "engine/points/point_table.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// The point kind a filtered point search looks for.
constexpr uint8_t kFilteredPointKind = 8;

// 22 (kind 10): takes the point the request names in the global point table.
class TakePointState : public PushedTaskState<Task4DBD::kTypeId> {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const CharacterControlRecord& control = *ControlOf(character);
        const PointEntry* entry = TakenPoint(control);
        if (entry == nullptr) {
            EndRequest();
            return;
        }
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = entry->objectId != 0 ? static_cast<uint32_t>(entry->objectId) : ObjectId::kNone;
        params.targetLocation = LocationRef::At(entry->standing);
        params.settings.direction = control.direction;
        params.settings.engineVector[0] = static_cast<uint32_t>(control.options[0]);
        PushTask(character, params);
        // The request's posture, 6 taken as 5.
        SetPostureMode(character, control.requestedPosture == 6 ? 5 : control.requestedPosture, -1);
        MarkRequestServed(character);
        ActivateController(character, kLocomotionSlot, kWalkController);
    }
    void Exit() override { EndMoveStateTasks(GetCharacter()); }

private:
    // The point the request names in the table, else the point object the engine finds near
    // the request's position (kind 8 under the filter option); null when there is none.
    static const PointEntry* TakenPoint(const CharacterControlRecord& control) {
        if (control.pointId != kNoPoint) return PointTable::Find(GetPointTable(), control.pointId);
        PointObjectHit hit{};
        const uint8_t filter = control.searchFilter != 0 ? kFilteredPointKind : 0;
        return PointObjectSearch::FindNearest(GetPointTable(), control.placement.position, filter, &hit)
                   ? hit.entry
                   : nullptr;
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<TakePointState>("take point");
const DefaultStateRegistration kFiled{22, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
