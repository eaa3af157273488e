/*
 * Checks how a character fills its component table and finds components in it again. A heap that
 * fails one chosen allocation is used to run the registration once per allocation, which proves
 * both the order of the slots and that one failure does not stop the rest. The other tests cover
 * the slot that holds a second interface, the paired slots that depend on the body record, and the
 * table's own two queries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/tests/failing_heap.h"
#include "components/character_component27.h"
#include "engine/core/assert.h"

namespace {

class RegisteringCharacter : public Character {
public:
    void OnComponentsRegistered() override {
        // Slot 24 is the last one filled, so finding it here shows that the call comes after all
        // the others.
        registeredWith = ComponentTable::Get(componentTable, 24) != nullptr;
    }
    int32_t Filled() const {
        int32_t filled = 0;
        for (int32_t slot = 0; slot < CharacterComponentTable::kSlotCount; ++slot)
            filled += ComponentTable::Get(componentTable, slot) != nullptr ? 1 : 0;
        return filled;
    }
    bool registeredWith = false;
};

// The slots in the order their components are made, with the allocations each makes: the
// movement component of slot 0 also gives its state runner a state block and two argument
// records, the use and support components of slots 13 and 11 their runners a state block.
constexpr struct {
    int32_t slot;
    int32_t allocations;
} kOrder[] = {{0, 4}, {3, 1}, {4, 1},  {5, 1},  {6, 1},  {12, 1}, {13, 2},
              {7, 1}, {8, 1}, {11, 2}, {14, 1}, {27, 1}, {20, 1}, {24, 1}};

// The slot whose component the n-th allocation (from 1) is for.
int32_t SlotOfAllocation(int32_t n) {
    // Takes each slot's allocations off n until the rest falls within one slot. Allocation 5 is
    // past the four of slot 0 and belongs to slot 3; 11 is the second of slot 13. The counts add
    // up to 19, so 20 gives -1 and ends the caller's loop.
    for (const auto& made : kOrder) {
        if (n <= made.allocations) return made.slot;
        n -= made.allocations;
    }
    return -1;
}

TEST(CharacterComponents, RegistrationMakesEachSlotInOrderAndGoesOnPastAFailure) {
    ScopedAssertThrow assertThrow;
    FailingHeap heap;
    ScopedHeap scope(&heap);
    // Failing any allocation of a slot's component empties exactly that slot.
    for (int32_t n = 1; SlotOfAllocation(n) >= 0; ++n) {
        RegisteringCharacter c;
        c.componentTable = CharacterComponentTable::Create();
        ASSERT_NE(c.componentTable, nullptr);
        // Set only once the table exists, so that allocation 1 is the first one made for slot 0.
        heap.FailAllocation(n);
        Character::RegisterComponents(&c);
        heap.FailAllocation(0);

        const int32_t failed = SlotOfAllocation(n);
        EXPECT_EQ(ComponentTable::Get(c.componentTable, failed), nullptr) << "n " << n;
        EXPECT_EQ(c.Filled(), static_cast<int32_t>(std::size(kOrder)) - 1) << "n " << n;
        // Called even when a component failed; the flag is false only where slot 24 itself stayed
        // empty.
        EXPECT_EQ(c.registeredWith, failed != 24) << "called after the last slot, n " << n;
    }
}

TEST(CharacterComponents, SlotTwentySevenHoldsTheComponentsSecondInterface) {
    ScopedAssertThrow assertThrow;
    Character c;
    c.componentTable = CharacterComponentTable::Create();
    Character::RegisterComponents(&c);
    LogicComponent* held = Character::GetComponent27(&c);
    ASSERT_NE(held, nullptr);
    // The table holds the address of an interface inside the object, not of the object itself, so
    // the way back must go through this conversion and not a plain reinterpretation.
    CharacterComponent27* object = CharacterComponent27::FromTableInterface(held);
    EXPECT_NE(static_cast<void*>(object), static_cast<void*>(held));
    EXPECT_EQ(object->entity, &c);
}

TEST(CharacterComponents, ThePairCountDecidesTheSlotsTwentyEightToThirtyOne) {
    ScopedAssertThrow assertThrow;
    const struct {
        uint8_t pairs;
        bool filled[4];
    } cases[] = {
        {0, {false, false, false, false}},
        {1, {true, true, false, false}},
        {2, {true, true, true, true}},
    };
    for (const auto& k : cases) {
        Character c;
        c.componentTable = CharacterComponentTable::Create();
        const BodyRecord body{k.pairs};
        c.bodyRecord = &body;
        // One pair fills slots 28 and 29, a second fills 30 and 31; none leaves all four empty.
        Character::RegisterActionNodePairs(&c);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Character::GetComponentOfOwner(&c, 28 + i) != nullptr, k.filled[i])
                << int{k.pairs} << " " << i;
        // The body is declared after the character and destroyed before it, so the pointer is
        // cleared first.
        c.bodyRecord = nullptr;
    }

    Character c;
    c.componentTable = CharacterComponentTable::Create();
    const BodyRecord body{2};
    c.bodyRecord = &body;
    Character::RegisterActionNodePairs(&c);
    EXPECT_EQ(Character::FindPairedComponent(&c, 0xcfa271c0a6fb28ce), Character::GetComponentOfOwner(&c, 31));
    // A key that no paired component answers to gives null rather than some default slot.
    EXPECT_EQ(Character::FindPairedComponent(&c, 0x1234), nullptr);
    c.bodyRecord = nullptr;
}

TEST(CharacterComponents, TheWorldsTwoQueriesAreAnsweredFromTheirSlots) {
    ScopedAssertThrow assertThrow;
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRefreshComponent(), nullptr);
    // Not deleted one by one: once set, both belong to the table.
    auto* refresh = new TableComponent;
    auto* events = new TableComponent;
    ComponentTable::Set(table, CharacterComponentTable::kRefreshSlot, refresh);
    ComponentTable::Set(table, CharacterComponentTable::kEventSlot, events);
    EXPECT_EQ(table->GetRefreshComponent(), refresh);
    EXPECT_EQ(table->GetEventComponent(), events);
    delete table;  // and its components
}

}  // namespace
