#include <gtest/gtest.h>

#include <memory>

#include "engine/core/assert.h"
#include "engine/core/option_hooks.h"
#include "engine/core/services.h"
#include "engine/data/profile_store.h"
#include "engine/data/record_registry.h"
#include "engine/data/unlock_event_sink.h"
#include "engine/platform/stats_service.h"
#include "engine/world/world.h"
#include "options/game_options.h"
#include "options/options_services.h"
#include "options/unlock_state.h"

namespace {

constexpr uint64_t kOptionPairFirst = 0x375c91627b7a7030;
constexpr uint64_t kOptionPairSecond = 0x7da30c17096025bc;
constexpr uint64_t kOption0 = 0x0de028e6eef09841;
constexpr uint64_t kOption1 = 0x88a75ffa5deb5872;
constexpr uint64_t kOption3 = 0x5730ccd1ec676246;

// What service 0 keeps for the options and the budget, answered through the options' hooks.
struct ServiceZero {
    uint8_t optionBytes[kOptionByteCount];
    uint32_t itemValues[3];
    int32_t bonusWord;
    uint8_t budgetBonusByte;
    uint8_t restrictedMode;
};
ServiceZero g_zero;

int32_t PriorityBit(uint32_t value) {
    for (int32_t bit = 5; bit >= 0; --bit) {
        if ((value >> bit & 1u) != 0) return bit;
    }
    return -1;
}

OptionsServices ServiceZeroAnswers() {
    OptionsServices services{};
    services.getOptionByte = [](int32_t i) { return g_zero.optionBytes[i]; };
    services.setOptionByte = [](int32_t i, uint8_t v) { g_zero.optionBytes[i] = v; };
    services.isRestrictedMode = [] { return g_zero.restrictedMode != 0; };
    services.bonusWord = [] { return g_zero.bonusWord; };
    services.budgetBonusByte = [] { return g_zero.budgetBonusByte != 0; };
    services.itemPriorityBit = [](int32_t i) { return PriorityBit(g_zero.itemValues[i]); };
    services.completionSlotSet = [](int32_t i) { return g_zero.itemValues[i] != 0; };
    services.progressStatKey = [](int32_t i) { return i == 0 ? uint64_t{0x6b267c7232cbb1fc} : uint64_t{0}; };
    return services;
}

OptionUnlockEntry MakeOption(int32_t bit, uint64_t key, int32_t cost) {
    return OptionUnlockEntry{bit, key, "option", 0, cost, 0, 0, 0, 0, 0};
}

class UnlockStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_zero = ServiceZero{};
        saved_ = GetOptionsServices();
        SetOptionsServices(ServiceZeroAnswers());
        stats_ = std::make_unique<StatsService>();
        ServiceLocator::Register(9, stats_.get(), sizeof(StatsService));
        GlobalUnlockState = UnlockState{};
        ProfileStore::Reset();
        UnlockEventSink::Reset();
        OptionHookRecord::Reset();
        RecordRegistry::Reset();
        options_[0] = MakeOption(0, kOptionPairFirst, 0);
        options_[1] = MakeOption(1, kOptionPairSecond, 0);
        options_[2] = MakeOption(2, kOption0, 3);
        options_[3] = MakeOption(3, kOption1, 0);
        options_[4] = MakeOption(4, kOption3, 0);
        for (int32_t i = 0; i < 5; ++i) optionPointers_[i] = &options_[i];
        optionList_ = {optionPointers_, 5};
        NameRegistry::Register(kOptionUnlockListKey, &optionList_);
    }
    void TearDown() override {
        NameRegistry::Reset();
        RecordRegistry::Reset();
        ServiceLocator::Register(9, nullptr, 0);
        SetOptionsServices(saved_);
    }

    UnlockState& State() { return GlobalUnlockState; }

    ServiceZero* app_ = &g_zero;
    OptionsServices saved_{};
    std::unique_ptr<StatsService> stats_;
    OptionUnlockEntry options_[5];
    const OptionUnlockEntry* optionPointers_[5];
    OptionUnlockList optionList_;
    ScopedAssertThrow assertThrow_;
};

TEST_F(UnlockStateTest, TheBudgetSumsItsEightTerms) {
    EXPECT_EQ(State().ComputeBudget(false), 0);
    app_->itemValues[1] = 1u << 3;  // level 3 on the second player index
    EXPECT_EQ(State().ComputeBudget(false), 250);
    app_->itemValues[0] = 1u << 5;  // the larger of the two levels counts
    EXPECT_EQ(State().ComputeBudget(false), 600);
    app_->itemValues[0] = app_->itemValues[1] = 0;
    app_->budgetBonusByte = 1;
    app_->bonusWord = 7;
    StatsService::SetInt(stats_.get(), 0x6b267c7232cbb1fc, 4);  // doubled
    StatsService::SetInt(stats_.get(), 0x7bfbe0b25c448b4b, 1);  // 50
    StatsService::SetInt(stats_.get(), 0x38d8375d7ed86182, 9);  // 20
    StatsService::SetInt(stats_.get(), 0xcc281a5759e2d2f1, 0);  // not above 0
    EXPECT_EQ(State().ComputeBudget(false), 100 + 50 + 8 + 50 + 20);
}

TEST_F(UnlockStateTest, ALevelOutsideZeroToFiveAddsNothing) {
    const OptionsServices saved = GetOptionsServices();
    OptionsServices levels = saved;
    for (int32_t level : {-1, 6}) {
        static int32_t g_level;
        g_level = level;
        levels.itemPriorityBit = [](int32_t) { return g_level; };
        SetOptionsServices(levels);
        EXPECT_EQ(State().ComputeBudget(false), 0) << level;
    }
    SetOptionsServices(saved);
}

TEST_F(UnlockStateTest, CapacityIsTheBudgetPlusFiveAndABitSetAgainIsChargedAgain) {
    UnlockableRecord five{0x51, 5, 0, 3, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    UnlockableRecord six = five;
    six.cost = 6;
    EXPECT_FALSE(State().UnlockRecord(&six));
    EXPECT_EQ(State().spentPoints, 0u);
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, 0);
    EXPECT_TRUE(State().UnlockRecord(&five));
    EXPECT_TRUE(State().IsRecordUnlocked(&five));
    EXPECT_EQ(State().changed, 1u);
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, 1);
    EXPECT_EQ(UnlockEventSink::Posts().size(), 1u);

    // Spent above capacity: nothing remains, and a free entry still unlocks.
    EXPECT_EQ(State().GetRemainingPoints(), 0);
    UnlockableRecord free = five;
    free.cost = 0;
    EXPECT_TRUE(State().UnlockRecord(&free));
    app_->bonusWord = 1;  // budget 50: five more charged for the same bit
    EXPECT_TRUE(State().UnlockRecord(&five));
    EXPECT_EQ(State().spentPoints, 10u);
}

TEST_F(UnlockStateTest, RelockingFloorsTheSpentPointsAtZero) {
    UnlockableRecord record{0x52, 10, 0, 70, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    State().recordUnlockMask[1] = uint64_t{1} << 6;
    State().spentPoints = 4;
    EXPECT_TRUE(State().RelockRecord(&record, true));
    EXPECT_EQ(State().spentPoints, 0u);
    EXPECT_FALSE(State().IsRecordUnlocked(&record));
    EXPECT_FALSE(State().RelockRecord(&record, true));  // no longer unlocked
}

TEST_F(UnlockStateTest, BitsOutsideAMaskAreNeverWritten) {
    ChoiceRecord record{0x53, 3, 0, 130, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    app_->bonusWord = 1;
    const UnlockState before = State();
    EXPECT_TRUE(State().UnlockChoiceRecord(&record));
    EXPECT_EQ(State().spentPoints, 3u);  // charged, but no bit set
    EXPECT_EQ(State().choiceUnlockMask[0], before.choiceUnlockMask[0]);
    EXPECT_EQ(State().choiceUnlockMask[1], before.choiceUnlockMask[1]);
    EXPECT_EQ(State().presetUnlockMask, before.presetUnlockMask);
    UnlockableRecord recordBit = record;
    EXPECT_TRUE(State().UnlockRecord(&recordBit));
    EXPECT_EQ(State().recordUnlockMask[1], 0u);
    EXPECT_EQ(State().groupUnlockMask, 0u);
}

TEST_F(UnlockStateTest, RequirementKindsAndUnlockTests) {
    EXPECT_TRUE(IsRequirementMet(&State(), 6, 0));
    EXPECT_TRUE(IsRequirementMet(&State(), 6, 0x99));
    EXPECT_FALSE(IsRequirementMet(&State(), 7, 0));
    EXPECT_FALSE(IsRequirementMet(&State(), 8, 0x99));
    // An option of cost 0 is unlocked with an empty mask; one of cost 3 is not until bought.
    EXPECT_TRUE(IsRequirementMet(&State(), 2, kOptionPairFirst));
    EXPECT_FALSE(IsRequirementMet(&State(), 2, kOption0));
    State().optionUnlockMask = 1u << 2;
    EXPECT_TRUE(IsRequirementMet(&State(), 2, kOption0));

    UnlockableRecord bonus{0x54, 0, 0, 5, 0, 0, kAnyRequiredLevel, 0, 0, 1, 0, 0, 0, 0, 1};
    RecordRegistry::Register(kUnlockableRecordType, &bonus);
    State().recordUnlockMask[0] = uint64_t{1} << 5;
    EXPECT_FALSE(IsRequirementMet(&State(), 5, 0x54));  // needs the bonus word
    app_->bonusWord = 1;
    EXPECT_TRUE(IsRequirementMet(&State(), 5, 0x54));
}

TEST_F(UnlockStateTest, SeenBitsWaitForTheSuppressionButMarkTheProfileDirty) {
    VisualUnlockEntry visual{4, 0x61, "v", 1, 0, 0, 0, 0, 0};
    State().seenSuppressed = 1;
    State().seenStamp = 0;
    EXPECT_TRUE(State().MarkVisualSeen(&visual));
    EXPECT_FALSE(State().IsVisualSeen(&visual));
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, 1);
    State().seenSuppressed = 0;
    State().MarkVisualSeen(&visual);
    EXPECT_TRUE(State().IsVisualSeen(&visual));
}

TEST_F(UnlockStateTest, OptionPairsUnlocksAndUnchangedValues) {
    EXPECT_TRUE(State().SetOption(kOptionPairSecond, 1));
    EXPECT_TRUE(State().SetOption(kOptionPairFirst, 1));
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 1);
    EXPECT_EQ(GetNamedGameFlag(kOptionPairSecond), 0);

    // Setting the current value calls no setter.
    const OptionsServices saved = GetOptionsServices();
    OptionsServices counting = saved;
    static int32_t g_setterCalls;
    g_setterCalls = 0;
    counting.setOptionByte = [](int32_t, uint8_t) { ++g_setterCalls; };
    SetOptionsServices(counting);
    EXPECT_FALSE(State().SetOption(kOptionPairFirst, 1));
    EXPECT_EQ(g_setterCalls, 0);
    SetOptionsServices(saved);

    // Locked: refused; switching off needs no unlock.
    EXPECT_FALSE(State().SetOption(kOption0, 1));
    app_->optionBytes[0] = 1;
    EXPECT_TRUE(State().SetOption(kOption0, 0));
    EXPECT_FALSE(State().SetOption(0x1234, 1));
    EXPECT_EQ(GetNamedGameFlag(0x1234), 0);
}

TEST_F(UnlockStateTest, SwitchingOptionOneOffTakesOptionZeroWithItUnlessUnlocked) {
    app_->optionBytes[0] = 1;
    app_->optionBytes[1] = 1;
    EXPECT_TRUE(State().SetOption(kOption1, 0));
    EXPECT_EQ(app_->optionBytes[0], 0);

    State().optionUnlockMask = 1u << 2;  // option 0 unlocked itself
    app_->optionBytes[0] = 1;
    app_->optionBytes[1] = 1;
    EXPECT_TRUE(State().SetOption(kOption1, 0));
    EXPECT_EQ(app_->optionBytes[0], 1);
}

TEST_F(UnlockStateTest, OptionsAreSuspendedInARestrictedStateAndReturnAfterIt) {
    State().SetOption(kOption3, 1);
    app_->restrictedMode = 1;
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOption3), 0);
    // Switched on during the restriction: taken back at once, and it does not return.
    State().SetOption(kOptionPairFirst, 1);
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 0);

    app_->restrictedMode = 0;
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOption3), 1);
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 0);
    EXPECT_EQ(State().optionSnapshot, 0u);
}

TEST_F(UnlockStateTest, TheWorldOptionRefreshesTheWorldAndPostsItsEvent) {
    options_[4].key = kWorldOptionId;
    const size_t queued = GetGlobalMessageQueue()->Size();
    EXPECT_TRUE(State().SetOption(kWorldOptionId, 1));
    EXPECT_EQ(WorldOptionFlag, 1);
    EXPECT_EQ(OptionHookRecord::WorldOptionApplies(), 1);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    ResetAllOptions();
    EXPECT_EQ(WorldOptionFlag, 0);
    EXPECT_EQ(OptionHookRecord::WorldOptionApplies(), 1);  // a reset stores it directly
    GetGlobalMessageQueue()->Clear();
}

TEST_F(UnlockStateTest, ResetIfUnchangedDoesNothingAfterAnUnlock) {
    UnlockableRecord record{0x55, 0, 0, 2, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    State().UnlockRecord(&record);
    State().seenBitsA = 5;
    State().ResetIfUnchanged();
    EXPECT_EQ(State().seenBitsA, 5u);
    GlobalUnlockState = UnlockState{};
    State().seenBitsA = 5;
    State().ResetIfUnchanged();
    EXPECT_EQ(State().seenBitsA, 0u);
    EXPECT_EQ(State().saveRequested, 1);
    State().Update();
    EXPECT_EQ(State().saveRequested, 0);
}

TEST_F(UnlockStateTest, LeadingOpenGroupRowsGiveOneTierBitPerRunOfAGroup) {
    const uint64_t progress[3] = {0xa0, 0xa1, 0xa2};
    const ProgressList list{progress, 3};
    ProgressLists::SetProgressList(PlayerIndexB, &list);
    GroupUnlockEntry k1a{{"k1", 0xb1}, 0, 1, 0xa0, 0xc1, {}};
    GroupUnlockEntry k1b{{"k1", 0xb2}, 1, 1, 0xa1, 0xc1, {}};
    GroupUnlockEntry k2{{"k2", 0xb3}, 2, 1, 0xa1, 0xc2, {}};
    GroupUnlockEntry k3{{"k3", 0xb4}, 3, 1, 0xa2, 0xc3, {}};
    const GroupUnlockEntry* groups[4] = {&k1a, &k1b, &k2, &k3};
    GroupUnlockList groupList{groups, 4};
    NameRegistry::Register(kGroupUnlockListKey, &groupList);
    State().progressId = 0xa1;
    EXPECT_EQ(State().CountLeadingOpenGroups(), 3);
    EXPECT_TRUE(State().AnyNewGroupRow());

    const RewardTriple two[2] = {{1, 1, "a"}, {2, 2, "b"}};
    const RewardList twoRewards{two, 2};
    ProgressLists::SetRewardList(PlayerIndexB, &twoRewards);
    RewardTriple out[4] = {};
    ASSERT_EQ(State().CollectGroupRewards(out), 2);
    EXPECT_EQ(out[1].first, 2u);

    const RewardList oneReward{two, 1};
    ProgressLists::SetRewardList(PlayerIndexB, &oneReward);
    ASSERT_EQ(State().CollectGroupRewards(out), 2);
    EXPECT_EQ(out[0].first, 1u);
    EXPECT_EQ(out[1].first, 0xbfe344f2b94be45cu);  // the extra reward

    // With a completion slot set every exported row is open, whatever the progress.
    app_->itemValues[PlayerIndexA] = 1;
    EXPECT_EQ(State().CountLeadingOpenGroups(), 4);
    ProgressLists::Reset();
}

}  // namespace
