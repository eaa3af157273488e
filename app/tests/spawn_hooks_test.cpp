/*
 * Checks the decisions made before a record is spawned and the registrations made after it. The
 * decisions depend on the record's properties and on process-wide hook answers, so a test sets
 * both and then asks ShouldSpawn, or SelectVariant for the reason behind a refusal. The later
 * tests run the after-spawn, attach and batch hooks and read from the spawn registries which
 * entity and values arrived. Answers, registries and the hook table outlive a test, so the
 * fixtures reset those they use.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"

#include "app/spawn_hooks.h"
#include "world/detail_tiers.h"
#include "world/tests/population_fixture.h"

namespace {

constexpr uint64_t kTier1 = 0x21159d601e3fd4bb;
constexpr uint64_t kTier2 = 0x61053f0e3ebbd272;
constexpr uint64_t kTier3 = 0x2e3ab4cc7418679c;
// Set on the record in each tier case, alongside currentTier[0], so that the cases differ only in
// their tier keys, current tier and remap.
constexpr uint64_t kMode0 = 0x4580fab03b7eb9c0;

class SpawnHooksTest : public ::testing::Test {
protected:
    void SetUp() override { SpawnHookAnswers::Reset(); }
    void TearDown() override { SpawnHookAnswers::Reset(); }

    // Starts with no type, flags or properties; a test adds just what its gate looks at.
    SpawnRecord record_{};
};

TEST(SpawnKeysTest, TierAndModeKeysMapToTheirNumbers) {
    EXPECT_EQ(KindFromKey(0xf0409fb1408a63ee), 0);
    EXPECT_EQ(KindFromKey(0x363a4907f2d899c4), 4);
    // 6 is the number for no tier. The tier filter cases below rely on it too, where the
    // unrecognised key 0x1234 also counts as tier 6.
    EXPECT_EQ(KindFromKey(SpawnHooks::kNoneKey), 6);
    EXPECT_EQ(TierModeFromKey(0x17cff00edee11d3c), 4);
    // A zero mode key has a number of its own, 5, and does not fall back to mode 0.
    EXPECT_EQ(TierModeFromKey(0), 5);
}

TEST_F(SpawnHooksTest, TheTierFilterTakesExactThenMinimumAndMaximumTiers) {
    struct Case {
        uint64_t exact, minimum, maximum;
        int32_t current;
        bool remap;
        bool passes;
    };
    // A zero tier key means the property is left unset. Worked through: minimum 2 refuses current
    // tier 1, bounds 1 to 3 accept 2, and bounds 1 to 1 refuse 2. An exact tier 2 refuses current
    // tier 1 unless the remap turns 1 into 2.
    const Case cases[] = {
        {0, 0, 0, 1, false, true},                  // no tier properties at all
        {kTier1, 0, 0, 1, false, true},             // exact match
        {kTier2, 0, 0, 1, false, false},            // exact mismatch
        {kTier2, 0, 0, 1, true, true},              // remapped 1 -> 2
        {0x1234, kTier2, 0, 1, false, false},       // tier 6: only the bounds count
        {0x1234, kTier1, kTier3, 2, false, true},   // within the bounds
        {0x1234, kTier1, kTier1, 2, false, false},  // above the maximum
    };
    for (const Case& c : cases) {
        // Without this a remap answer from one case would carry over into the next.
        SpawnHookAnswers::Reset();
        record_ = SpawnRecord{};
        GetSpawnHookAnswers()->currentTier[0] = c.current;
        GetSpawnHookAnswers()->remapQuery = c.remap;
        SpawnRecord::Set(&record_, SpawnHooks::kTierModeKey, kMode0);
        if (c.exact != 0) SpawnRecord::Set(&record_, SpawnHooks::kExactTierKey, c.exact);
        if (c.minimum != 0) SpawnRecord::Set(&record_, SpawnHooks::kMinimumTierKey, c.minimum);
        if (c.maximum != 0) SpawnRecord::Set(&record_, SpawnHooks::kMaximumTierKey, c.maximum);
        EXPECT_EQ(SpawnHooks::PassesTierFilter(&record_), c.passes) << c.exact << " " << c.current;
        // No other gate applies to these records, so the overall decision equals the tier
        // filter's.
        EXPECT_EQ(SpawnHooks::ShouldSpawn(&record_), c.passes);
        // SelectVariant answers null when the record passes and points to a selection when it is
        // refused.
        EXPECT_EQ(SpawnHooks::SelectVariant(&record_) != nullptr, !c.passes);
    }
}

TEST_F(SpawnHooksTest, PlayerRecordsSpawnOnlyForAnUnknownNamedPlayer) {
    record_.typeKey = SpawnHooks::kPlayerType;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));  // no name
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerUnnamed);
    SpawnRecord::SetText(&record_, SpawnHooks::kPlayerNameKey, "");
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));  // an empty name hashes to nothing
    SpawnRecord::SetText(&record_, SpawnHooks::kPlayerNameKey, "rowan");
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(SpawnHooks::SelectVariant(&record_), nullptr);
    // From here the named player counts as already known, so the same record that just passed is
    // refused.
    GetSpawnHookAnswers()->playerCheck = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerKnown);
    // playerCheck is still true, so this shows that the query outranks it: the selection changes
    // from PlayerKnown to PlayerQueried.
    GetSpawnHookAnswers()->playerSpawnQuery = true;
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::PlayerQueried);
}

TEST_F(SpawnHooksTest, LinksAreaGatesAndTheSpawnSwitchDecide) {
    record_.flags = SpawnRecord::kAttachedLinkFlag;
    record_.attachedLink.id = 5;
    GetSpawnHookAnswers()->currentLinkId = 6;
    GetSpawnHookAnswers()->linkTaken = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    EXPECT_EQ(*SpawnHooks::SelectVariant(&record_), SpawnHooks::Selection::LinkTaken);
    // The link is still marked as taken, but now the current link is the record's own (5 and 5),
    // so it no longer blocks.
    GetSpawnHookAnswers()->currentLinkId = 5;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));

    // The switch refuses the record even though its link is fine; the override answer then lifts
    // the refusal.
    SpawnRecord::Set(&record_, SpawnHooks::kSpawnSwitchKey, 1);
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&record_));
    GetSpawnHookAnswers()->overrideQuery = true;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&record_));

    // A new record, because record_ now carries a link and the switch. The override answer is
    // still on and does not help against the area gate; only the parent area's bit does.
    SpawnRecord gated{};
    gated.typeKey = SpawnHooks::kAreaGatedType;
    GetSpawnHookAnswers()->recordBlocked = true;
    EXPECT_FALSE(SpawnHooks::ShouldSpawn(&gated));
    GetSpawnHookAnswers()->parentAreaBit48 = true;
    EXPECT_TRUE(SpawnHooks::ShouldSpawn(&gated));
}

TEST_F(SpawnHooksTest, TheUnforcedBlockFlagStopsOnlyUnforcedRecords) {
    // Setting all nine low bits does not stop the record, so the refusal on the next line is due
    // to the block flag.
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&record_, 0x1ff));
    EXPECT_FALSE(SpawnHooks::SpawnFlags(&record_, SpawnHooks::kUnforcedBlockFlag));
    SpawnRecord::Set(&record_, SpawnHooks::kForcedKeyB, 1);
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&record_, SpawnHooks::kUnforcedBlockFlag));
    SpawnRecord player{};
    // The player type passes the block flag without any forced key on the record.
    player.typeKey = SpawnHooks::kPlayerType;
    EXPECT_TRUE(SpawnHooks::SpawnFlags(&player, SpawnHooks::kUnforcedBlockFlag));
}

// Adds a record with an entity to the population fixture, whose world manager the tests read. The
// base is set up first and torn down last.
class AfterSpawnTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        SpawnRegistries::Reset();
        // The entity is a plain member and has not been entered in the world, so a test can tell
        // whether a hook entered it.
        record_.entity = &entity_;
    }
    void TearDown() override {
        SpawnRegistries::Reset();
        // Undoes HandOver, which fills the process-wide hook table in some of these tests.
        ResetSpawnHooksForTests();
        PopulationFixture::TearDown();
    }

    SpawnRecord record_{};
    Character entity_;
};

TEST_F(AfterSpawnTest, EachPropertyHandsTheEntityToItsRegistry) {
    struct Case {
        uint64_t typeKey;
        uint64_t key;
        SpawnRegistry registry;
        uint64_t first;
    };
    // Each row triggers one registry, by type or by property. The property value is 0x77; only the
    // definition and tick registries receive it as their first value, the others get 0.
    const Case cases[] = {
        {0, SpawnHooks::kDefinitionKey, SpawnRegistry::KeyedDefinition, 0x77},
        {SpawnHooks::kOptionsSetUpType, 0, SpawnRegistry::OptionsTypeSetUp, 0},
        {SpawnHooks::kEngineSetUpType, 0, SpawnRegistry::EngineTypeSetUp, 0},
        {0, SpawnHooks::kRegisterEntityKey, SpawnRegistry::Entities, 0},
        {0, SpawnHooks::kTickKey, SpawnRegistry::TickScheduler, 0x77},
        {0, SpawnHooks::kAreaRecordsKey, SpawnRegistry::AreaRecords, 0},
        {0, SpawnHooks::kSecondaryKey, SpawnRegistry::Secondary, 0},
    };
    for (const Case& c : cases) {
        SpawnRegistries::Reset();
        SpawnRecord record{};
        record.entity = &entity_;
        record.typeKey = c.typeKey;
        if (c.key != 0) SpawnRecord::Set(&record, c.key, 0x77);
        EXPECT_EQ(SpawnHooks::AfterSpawn(&record), 0);
        // Must stop the test on failure, since the next lines dereference the last registration.
        ASSERT_EQ(SpawnRegistries::Count(c.registry), 1) << static_cast<int>(c.registry);
        EXPECT_EQ(SpawnRegistries::Last(c.registry)->subject, &entity_);
        EXPECT_EQ(SpawnRegistries::Last(c.registry)->first, c.first);
        EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::Groups), 0);
    }
    // A record without properties registers nothing and stays out of the world.
    SpawnRegistries::Reset();
    EXPECT_EQ(SpawnHooks::AfterSpawn(&record_), 0);
    for (int32_t r = 0; r < static_cast<int32_t>(SpawnRegistry::Count); ++r) {
        EXPECT_EQ(SpawnRegistries::Count(static_cast<SpawnRegistry>(r)), 0);
    }
    // Entering the world needs its own key, so the manager's pool is still empty after all these
    // calls.
    EXPECT_EQ(manager_->entityPool.inUse, 0u);
}

TEST_F(AfterSpawnTest, ReplayModeMarksUnknownEntitiesAndGatesKeyedRegistrations) {
    // Two keyed properties, so that the replay gate is seen to cover both registries.
    SpawnRecord::Set(&record_, SpawnHooks::kDefinitionKey, 5);
    SpawnRecord::Set(&record_, SpawnHooks::kTickKey, 6);
    SpawnRegistries::SetReplayMode(true);
    SpawnRegistries::SetReplayAccepts(false);
    SpawnHooks::AfterSpawn(&record_);
    EXPECT_NE(record_.flags & SpawnRecord::kMarkedFlag, 0u);
    EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::KeyedDefinition), 0);
    EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::TickScheduler), 0);

    // Cleared by hand, so that the check below shows the second call did not mark the entity
    // again. The first call filed nothing, so the counts of 1 come from the second alone.
    record_.flags = 0;
    SpawnRegistries::AddToReplay(&entity_);
    SpawnRegistries::SetReplayAccepts(true);
    SpawnHooks::AfterSpawn(&record_);
    EXPECT_EQ(record_.flags & SpawnRecord::kMarkedFlag, 0u);
    EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::KeyedDefinition), 1);
    EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::TickScheduler), 1);
}

TEST_F(AfterSpawnTest, TheWorldKeyEntersTheEntityAndTheGroupKeyAnswersTheGroupResult) {
    SpawnRecord::Set(&record_, SpawnHooks::kEnterWorldKey, 1);
    SpawnRecord::Set(&record_, SpawnHooks::kGroupKey, 3);
    SpawnRecord::Set(&record_, SpawnHooks::kGroupFirstKey, 10);
    SpawnRecord::Set(&record_, SpawnHooks::kGroupSecondKey, 20);
    SpawnRegistries::SetGroupResult(42);
    // The answer is what the group registry returned, 42, and not the group key's own value 3.
    EXPECT_EQ(SpawnHooks::AfterSpawn(&record_), 42);
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, entity_.GetHandle()), nullptr);
    const SpawnRegistration* group = SpawnRegistries::Last(SpawnRegistry::Groups);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->first, 10u);
    EXPECT_EQ(group->second, 20u);

    // Added only after AfterSpawn ran, so the 9 found in the tick scheduler must have been filed
    // by OnAttach.
    SpawnRecord::Set(&record_, SpawnHooks::kTickKey, 9);
    SpawnHooks::OnAttach(&record_);
    EXPECT_EQ(SpawnRegistries::Last(SpawnRegistry::GroupAttach)->first, static_cast<uint64_t>(entity_.id));
    EXPECT_EQ(SpawnRegistries::Last(SpawnRegistry::TickScheduler)->first, 9u);
}

// The sortable kind is the character class; variant D (a kind of C) and E are excluded.
TEST_F(AfterSpawnTest, ABatchIsRegisteredGetsItsTiersAndFilesOnlyItsSortableEntities) {
    // Ties the hook's kind constants to the class hashes at compile time; changing one side alone
    // stops the build.
    static_assert(SpawnHooks::kSortedKind == Character::kTypeHash);
    static_assert(SpawnHooks::kUnsortedKinds[1] == CharacterVariantE::kTypeHash);
    CharacterVariantC sorted;
    CharacterVariantE excluded;
    Character* tiered = Spawn(5.0f);
    WorldEntityManager::Update(manager_);
    // The null entry counts towards the batch's 4 and has to be skipped. With it and the excluded
    // variant E gone, two entities remain to be sorted.
    WorldEntity* entities[] = {&sorted, &excluded, tiered, nullptr};
    SpawnBatch batch{entities, 4};

    SpawnHooks::HandOver();
    // Called through the table and not directly, so HandOver has to have filled the slot first.
    GetSpawnHookTable().afterBatch(&batch, 0, 0);

    for (SpawnRegistry r :
         {SpawnRegistry::BatchFirst, SpawnRegistry::BatchSecond, SpawnRegistry::BatchAreaRecords,
          SpawnRegistry::BatchLast, SpawnRegistry::SortedListFinished}) {
        EXPECT_TRUE(SpawnRegistries::Holds(r, &batch)) << static_cast<int>(r);
    }
    // Every character is of the sortable kind, so the spawned one is filed too.
    EXPECT_EQ(SpawnRegistries::Count(SpawnRegistry::SortedList), 2);
    EXPECT_TRUE(SpawnRegistries::Holds(SpawnRegistry::SortedList, &sorted));
    EXPECT_TRUE(SpawnRegistries::Holds(SpawnRegistry::SortedList, tiered));
    EXPECT_FALSE(SpawnRegistries::Holds(SpawnRegistry::SortedList, &excluded));
    // The batch hook also gives tiers: the spawned character must have left the no-tier value.
    EXPECT_NE(tiered->currentTier, Character::kNoTier);
}

TEST_F(AfterSpawnTest, TheHandOverFillsTheSlotsInOrderWithTheEngineDefaultFifth) {
    SpawnHooks::HandOver();
    const SpawnHookTable& table = GetSpawnHookTable();
    EXPECT_EQ(table.shouldSpawn, &SpawnHooks::ShouldSpawn);
    EXPECT_EQ(table.spawnFlags, &SpawnHooks::SpawnFlags);
    EXPECT_EQ(table.afterSpawn, &SpawnHooks::AfterSpawn);
    EXPECT_EQ(table.engineDefault, &EngineDefaultSpawnHook);
    EXPECT_EQ(table.onAttach, &SpawnHooks::OnAttach);
    EXPECT_EQ(table.afterBatch, &SpawnHooks::AfterBatch);
    SpawnRecord player{};
    player.typeKey = SpawnHooks::kPlayerType;
    // Compares pointers: an unnamed player gives a non-null selection, and both calls must return
    // the same object, not merely an equal one.
    EXPECT_EQ(table.selectVariant(&player), SpawnHooks::SelectVariant(&player));
}

}  // namespace
