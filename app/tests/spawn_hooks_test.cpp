#include <gtest/gtest.h>

#include "app/spawn_hooks.h"

namespace {

constexpr uint64_t kTier1 = 0x21159d601e3fd4bb;
constexpr uint64_t kTier2 = 0x61053f0e3ebbd272;
constexpr uint64_t kTier3 = 0x2e3ab4cc7418679c;
constexpr uint64_t kMode0 = 0x4580fab03b7eb9c0;

class SpawnHooksTest : public ::testing::Test {
protected:
    void SetUp() override { SpawnHookAnswers::Reset(); }
    void TearDown() override { SpawnHookAnswers::Reset(); }

    SpawnRecord record_{};
};

TEST(SpawnKeysTest, TierAndModeKeysMapToTheirNumbers) {
    EXPECT_EQ(KindFromKey(0xf0409fb1408a63ee), 0);
    EXPECT_EQ(KindFromKey(0x363a4907f2d899c4), 4);
    EXPECT_EQ(KindFromKey(SpawnHooks::kNoneKey), 6);
    EXPECT_EQ(TierModeFromKey(0x17cff00edee11d3c), 4);
    EXPECT_EQ(TierModeFromKey(0), 5);
}

TEST_F(SpawnHooksTest, TheTierFilterTakesExactThenMinimumAndMaximumTiers) {
    struct Case {
        uint64_t exact, minimum, maximum;
        int32_t current;
        bool remap;
        bool passes;
    };
    const Case cases[] = {
        {0, 0, 0, 1, false, true},                   // no tier properties at all
        {kTier1, 0, 0, 1, false, true},              // exact match
        {kTier2, 0, 0, 1, false, false},             // exact mismatch
        {kTier2, 0, 0, 1, true, true},               // remapped 1 -> 2
        {0x1234, kTier2, 0, 1, false, false},        // tier 6: only the bounds count
        {0x1234, kTier1, kTier3, 2, false, true},    // within the bounds
        {0x1234, kTier1, kTier1, 2, false, false},   // above the maximum
    };
    for (const Case& c : cases) {
        SpawnHookAnswers::Reset();
        record_ = SpawnRecord{};
        GetSpawnHookAnswers()->currentTier[0] = c.current;
        GetSpawnHookAnswers()->remapQuery = c.remap;
        SpawnRecord::Set(&record_, SpawnHooks::kTierModeKey, kMode0);
        if (c.exact != 0) SpawnRecord::Set(&record_, SpawnHooks::kExactTierKey, c.exact);
        if (c.minimum != 0) SpawnRecord::Set(&record_, SpawnHooks::kMinimumTierKey, c.minimum);
        if (c.maximum != 0) SpawnRecord::Set(&record_, SpawnHooks::kMaximumTierKey, c.maximum);
        EXPECT_EQ(SpawnHooks::PassesTierFilter(&record_), c.passes) << c.exact << " " << c.current;
        EXPECT_EQ(SpawnHooks::ShouldSpawn(&record_), c.passes);
        EXPECT_EQ(SpawnHooks::SelectVariant(&record_) != nullptr, !c.passes);
    }
}

TEST_F(SpawnHooksTest, PlayerRecordsSpawnOnlyForAnUnknownNamedPlayer) {
    record_.typeKey = SpawnHooks::kPlayerType;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));  // no name
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerUnnamed);
    SpawnRecord::Set(&record_, SpawnHooks::kPlayerNameKey, 0x99);
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(SpawnHooks::SelectVariant(&record_), nullptr);
    GetSpawnHookAnswers()->playerCheck = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerKnown);
    GetSpawnHookAnswers()->playerSpawnQuery = true;
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerQueried);
}

TEST_F(SpawnHooksTest, LinksAreaGatesAndTheSpawnSwitchDecide) {
    record_.flags = SpawnRecord::kAttachedLinkFlag;
    record_.attachedLinkId = 5;
    GetSpawnHookAnswers()->currentLinkId = 6;
    GetSpawnHookAnswers()->linkTaken = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::LinkTaken);
    GetSpawnHookAnswers()->currentLinkId = 5;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));

    SpawnRecord::Set(&record_, SpawnHooks::kSpawnSwitchKey, 1);
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    GetSpawnHookAnswers()->overrideQuery = true;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));

    SpawnRecord gated{};
    gated.typeKey = SpawnHooks::kAreaGatedType;
    GetSpawnHookAnswers()->recordBlocked = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&gated));
    GetSpawnHookAnswers()->parentAreaBit48 = true;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&gated));
}

TEST_F(SpawnHooksTest, TheUnforcedBlockFlagStopsOnlyUnforcedRecords) {
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&record_, 0x1ff));
    EXPECT_FALSE(SpawnHooks::SpawnFlags(&record_, SpawnHooks::kUnforcedBlockFlag));
    SpawnRecord::Set(&record_, SpawnHooks::kForcedKeyB, 1);
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&record_, SpawnHooks::kUnforcedBlockFlag));
    SpawnRecord player{};
    player.typeKey = SpawnHooks::kPlayerType;
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&player, SpawnHooks::kUnforcedBlockFlag));
}

}  // namespace
