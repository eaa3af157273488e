/*
 * Fills slot 2 of an entity's component table, making the table on first need and choosing the
 * component by the entity's state bit 3.
 */
#include "families/entity/family_a_components.h"

#include <new>

#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/memory/memory.h"
#include "families/entity/family_a_entity.h"
#include "world/light_slot2_component.h"

namespace {

constexpr int32_t kSlot = 2;
// Slots count from 0, so reaching slot 2 takes three.
constexpr int32_t kSlotCount = kSlot + 1;

}  // namespace

void FamilyA::RegisterSlot2(FamilyAEntity* entity) {
    if (entity->componentTable == nullptr) {
        void* block = MemAlloc(sizeof(ComponentTable));
        if (block == nullptr) return;
        auto* table = new (block) ComponentTable();
        // The entity receives the table only after Init succeeds, so it never holds a half-made
        // one.
        if (!ComponentTable::Init(table, kSlotCount)) {
            delete table;
            return;
        }
        entity->componentTable = table;
    }
    LogicComponent* component = nullptr;
    if (FamilyAEntity::GetStateBit3(entity) != 0) {
        component = LightSlot2Component::Create();
    } else {
        component = CharacterComponent2::Create();
    }
    if (component != nullptr) ComponentTable::Set(entity->componentTable, kSlot, component);
}
