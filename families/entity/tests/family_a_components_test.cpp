/*
 * Checks which component lands in slot 2 of an entity's component table, and that no table appears
 * when memory is refused. The first test registers two entities that differ in one bit of flagsB,
 * then steps the second one twice. The second test swaps in a refusing heap around a single
 * registration call.
 */
#include "families/entity/family_a_components.h"

#include <gtest/gtest.h>

#include "components/slot_components.h"
#include "engine/actors/component_table.h"
#include "engine/memory/memory.h"
#include "families/entity/tests/family_a_fixture.h"
#include "world/light_slot2_component.h"

namespace {

using FamilyAComponentsTest = FamilyAFixture;

// A heap that refuses every allocation.
class RefusingHeap : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    // Forwards to the default allocator, so a block obtained there earlier can still be freed
    // while this heap is current.
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
};

TEST_F(FamilyAComponentsTest, SlotTwoTakesTheLightComponentOnlyWithFlagBitThree) {
    FamilyAEntity* plain = Make(false);
    FamilyA::RegisterSlot2(plain);
    ASSERT_NE(plain->componentTable, nullptr);
    LogicComponent* full = ComponentTable::Get(plain->componentTable, 2);
    EXPECT_NE(dynamic_cast<CharacterComponent2*>(full), nullptr);

    FamilyAEntity* lit = Make(false);
    lit->flagsB |= FamilyAEntity::kStateBit;
    FamilyA::RegisterSlot2(lit);
    auto* light = dynamic_cast<LightSlot2Component*>(ComponentTable::Get(lit->componentTable, 2));
    ASSERT_NE(light, nullptr);

    // The component step attaches it to its owner and runs its update every step.
    FamilyAEntityBase::StepComponents(lit);
    EXPECT_EQ(light->entity, lit);
    EXPECT_EQ(light->valueState.keyA, ValueState::kUnsetKey);
    FamilyAEntityBase::StepComponents(lit);
    EXPECT_EQ(light->valueState.refreshes, 2u);
    Entity::Destroy(plain);
    Entity::Destroy(lit);
}

TEST_F(FamilyAComponentsTest, WithoutMemoryNoTableIsMadeAndSlotTwoStaysEmpty) {
    FamilyAEntity* lit = Make(false);
    lit->flagsB |= FamilyAEntity::kStateBit;
    RefusingHeap heap;
    // Pushed after Make and popped before Destroy, so only the registration meets the refusal.
    HeapScope::Push(&heap);
    FamilyA::RegisterSlot2(lit);
    HeapScope::Pop();
    EXPECT_EQ(lit->componentTable, nullptr);
    Entity::Destroy(lit);
}

}  // namespace
