/*
 * Follows effects through their handles from creation to release, along with the blocks they own,
 * the capacity limit and the flags filed per definition name. Every test works on the one system
 * that Get returns. The fixture therefore resets it before and after each test, so live effects do
 * not carry over.
 */
#include "engine/effects/effect_system.h"

#include <gtest/gtest.h>

namespace {

class EffectSystemTest : public ::testing::Test {
protected:
    void SetUp() override { EffectSystem::Reset(system_); }
    void TearDown() override { EffectSystem::Reset(system_); }
    // Returns the handle without checking it, because the capacity test needs to receive the empty
    // one.
    EffectHandle Start(uint64_t name) {
        EffectHandle handle;
        EffectSystem::Create(system_, &handle, Transform{{1, 2, 3, 1}, Quat{}}, name, EntityHandle{},
                             EffectCreationParams{});
        return handle;
    }
    EffectSystem* system_ = EffectSystem::Get();
};

TEST_F(EffectSystemTest, AnEffectKeepsWhatWasSetOnItUntilReleased) {
    const EffectHandle handle = Start(0x51);
    EffectSystem::SetScale(system_, handle, Vec4{2, 2, 2, 2});
    EffectSystem::SetFloat(system_, handle, 0xa, 1.5f);
    EffectSystem::SetFloat(system_, handle, 0xa, 2.5f);  // the same key is replaced, not added
    EffectSystem::SetVector(system_, handle, 0xb, Vec4{4, 5, 6, 0});
    EffectSystem::SetOptions(system_, handle, true, false);
    const LiveEffect* effect = EffectSystem::GetRecord(system_, handle);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->name, 0x51u);
    EXPECT_EQ(effect->scale, (Vec4{2, 2, 2, 2}));
    // Two writes under key 0xa leave a single float, and it holds the later value, 2.5.
    EXPECT_EQ(effect->floatCount, 1);
    EXPECT_FLOAT_EQ(EffectSystem::FloatOf(*effect, 0xa, 0.0f), 2.5f);
    EXPECT_EQ(*EffectSystem::VectorOf(*effect, 0xb), (Vec4{4, 5, 6, 0}));
    EXPECT_EQ(effect->options[0], 1);
    EXPECT_EQ(effect->options[1], 0);

    EffectSystem::Release(system_, handle, 1);
    EXPECT_EQ(EffectSystem::GetRecord(system_, handle), nullptr);
    EffectSystem::SetFloat(system_, handle, 0xa, 9.0f);  // a stale handle changes nothing
    EXPECT_EQ(EffectSystem::LiveCount(system_), 0);
    const EffectHandle next = Start(0x52);
    // If the id were repeated, the old handle would reach the new effect.
    EXPECT_NE(next.id, handle.id) << "a reused record gets a new id";
    EXPECT_EQ(EffectSystem::GetRecord(system_, handle), nullptr);
}

int g_freed = 0;
// Ignores its argument and only counts, which lets the test pass the address of a local variable
// as the owned block.
void CountFree(void*) {
    ++g_freed;
}

TEST_F(EffectSystemTest, WhatAnEffectOwnsIsFreedWithItAndNeverLeaks) {
    // The counter is global and keeps its value between tests, so it is zeroed before use.
    g_freed = 0;
    int block = 0;
    const EffectHandle handle = Start(0x51);
    EffectSystem::Own(system_, handle, &block, &CountFree);
    EXPECT_EQ(g_freed, 0);
    EffectSystem::Release(system_, handle, 1);
    EXPECT_EQ(g_freed, 1);
    EffectSystem::Own(system_, handle, &block, &CountFree);
    EXPECT_EQ(g_freed, 2) << "no live effect to own it: freed at once";
    // This effect is left live so that the reset has something to release, taking the count from 2
    // to 3.
    EffectSystem::Own(system_, Start(0x53), &block, &CountFree);
    EffectSystem::Reset(system_);
    EXPECT_EQ(g_freed, 3) << "a reset releases every effect";
}

TEST_F(EffectSystemTest, AFullSystemGivesTheEmptyHandle) {
    // Relies on the reset in SetUp: an effect left over from before would fill the system early
    // and fail the assertion.
    for (int32_t i = 0; i < EffectSystem::kCapacity; ++i) ASSERT_TRUE(Start(1).IsSet());
    EXPECT_FALSE(Start(2).IsSet());
}

TEST_F(EffectSystemTest, DefinitionFlagsAreThoseFiledForTheName) {
    EXPECT_EQ(EffectSystem::GetDefinitionFlags(system_, 0x77), 0u);
    EffectSystem::RegisterDefinition(system_, 0x77, 3);
    // The second filing replaces the first. Had the flags been merged, 3 and 1 would read back as
    // 3.
    EffectSystem::RegisterDefinition(system_, 0x77, 1);
    EXPECT_EQ(EffectSystem::GetDefinitionFlags(system_, 0x77), 1u);
}

}  // namespace
