/*
 * Calls a script native by its hash and checks that the pointer it was given can then be read back
 * from PointerSlots under the same key. The event service is reset before set-up and again after
 * the test.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/assert.h"
#include "engine/script/script_harness.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"

namespace {

constexpr uint64_t kSetPointerNative = 0x6fd6910517c3fea7;

class PointerSlotNativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        EventService::ResetForTests();
        EventService::SetUp();
    }
    void TearDown() override {
        EventService::ResetForTests();
        ResetWorldState();
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(PointerSlotNativesTest, FilesThePointerUnderItsKeyWithoutAnEntityAndAnswersOne) {
    ASSERT_TRUE(EventService::IsSetUp());
    const uint64_t key = 0x5107;
    int target = 0;
    // Script arguments travel as 64-bit integers, so the address is passed as one; target outlives
    // both the call and the lookup.
    const uint64_t pointer = reinterpret_cast<uintptr_t>(&target);

    const ScriptCallRecord call = ScriptHarness::Call(kSetPointerNative, {key, 0, pointer});
    ASSERT_TRUE(call.found);
    EXPECT_EQ(call.result, 1u);
    EXPECT_EQ(call.declaredCount, 3);
    EXPECT_TRUE(call.ReaderClosedProperly());
    void* filed = nullptr;
    EXPECT_EQ(PointerSlots::Get(&filed, key), &target);
}

}  // namespace
