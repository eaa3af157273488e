#include "behaviour/character_reads.h"
#include "behaviour/default_states/default_module_state.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "character/class/used_object_order.h"
#include "character/core/interactive_entity.h"
#include "engine/points/point_table.h"
#include "engine/world/entity_targets.h"

namespace DefaultModuleStates {
namespace {

// 19 (kind 13): the object of the point-table entry the request names becomes the one the
// character uses; the request ends either way.
class UseObjectState : public DefaultModuleState {
public:
    void Enter(const void*) override {
        Character* character = GetCharacter();
        const uint16_t point = ControlOf(character)->pointId;
        const PointEntry* entry = point != kNoPoint ? PointTable::Find(GetPointTable(), point) : nullptr;
        if (entry != nullptr) {
            CharacterUsedObjectOrder order;
            order.object = InteractiveEntity::FromId(static_cast<uint32_t>(entry->objectId));
            SetUsedObjectOf(character, order);
        }
        EndRequest();
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<UseObjectState>("use object");
const DefaultStateRegistration kFiled{19, &kDescriptor};

}  // namespace
}  // namespace DefaultModuleStates
