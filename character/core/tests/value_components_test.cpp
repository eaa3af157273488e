/*
 * Checks that two component types keep the value they were created with and that each describes it
 * through its own table. Describe calls are observed through a shared record of the last engine
 * table call, which must be reset before counting.
 */
#include <gtest/gtest.h>

#include <new>

#include "character/core/value_components.h"
#include "engine/core/engine_table_call.h"
#include "engine/memory/memory.h"

namespace {

TEST(ValueComponents, EachHoldsItsValueAndDescribesItWithItsOwnTable) {
    ValueComponentA* a = ValueComponentA::Create(0x1234);
    ValueComponentB* b = ValueComponentB::Create(0x5678);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->value, 0x1234u);
    EXPECT_EQ(b->value, 0x5678u);
    EXPECT_EQ(b->words[0], 0u);
    EXPECT_EQ(b->words[1], 0u);

    // Clears earlier calls, so the total of 2 below covers just these two descriptions.
    ResetEngineTableCalls();
    ValueComponentA::Describe(a->value);
    EXPECT_EQ(GetLastEngineTableCall().value, 0x1234u);
    EXPECT_EQ(GetLastEngineTableCall().table, ValueComponentA::DescriptionTable());
    ValueComponentB::Describe(b->value);
    EXPECT_EQ(GetLastEngineTableCall().table, ValueComponentB::DescriptionTable());
    EXPECT_NE(ValueComponentA::DescriptionTable(), ValueComponentB::DescriptionTable());
    EXPECT_EQ(GetLastEngineTableCall().calls, 2u);
    ResetEngineTableCalls();

    // Bit 0 asks for the memory to be freed too, so neither pointer may be used afterwards.
    ValueComponentA::DeletingDestroy(a, 1);
    ValueComponentB::DeletingDestroy(b, 1);
}

// Without bit 0 the component ends but its memory stays with the caller.
TEST(ValueComponents, DestroyingWithoutTheFreeBitLeavesTheMemory) {
    void* block = MemAlloc(sizeof(ValueComponentB));
    ASSERT_NE(block, nullptr);
    // Built in place in a block the test allocated, so ending the object and freeing the block are
    // separate steps.
    auto* b = new (block) ValueComponentB();
    b->value = 9;
    ValueComponentB::DeletingDestroy(b, 0);
    MemFree(block, sizeof(ValueComponentB));  // the caller's to free, once
}

}  // namespace
