/*
 * Tests the unlock state: buying entries from a points budget, deciding which records, choices and
 * groups are available, switching options and exporting rows. The fixture swaps the options' hooks
 * for lambdas over g_zero, so a test writes a byte or word there and reads the effect through
 * GlobalUnlockState. Lists and records are registered by address and found again by key or type,
 * which lets a test edit an entry after registering it but obliges the entry to outlive its use.
 * TearDown empties those registries and restores the hooks, while ProgressLists and the message
 * queue are left to the tests that fill them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/option_hooks.h"
#include "engine/core/services.h"
#include "engine/data/localization.h"
#include "engine/data/profile_registry.h"
#include "engine/data/profile_store.h"
#include "engine/data/progress_lists.h"
#include "engine/data/record_registry.h"
#include "engine/data/unlock_event_sink.h"
#include "engine/platform/stats_service.h"
#include "engine/world/typed_components.h"
#include "engine/world/world.h"
#include "options/game_options.h"
#include "options/options_services.h"
#include "options/parameter_table.h"
#include "options/unlock_lists.h"
#include "options/unlock_state.h"

namespace {

// These two options exclude each other: switching one on switches the other off. The fixture lists
// both at cost 0, so neither needs buying.
constexpr uint64_t kOptionPairFirst = 0x375c91627b7a7030;
constexpr uint64_t kOptionPairSecond = 0x7da30c17096025bc;
// The digit in these names is the option's byte, not its unlock bit: kOption0 writes byte 0 but is
// listed at bit 2, and kOption3 writes byte 3 but is listed at bit 4.
constexpr uint64_t kOption0 = 0x0de028e6eef09841;
constexpr uint64_t kOption1 = 0x88a75ffa5deb5872;
constexpr uint64_t kOption3 = 0x5730ccd1ec676246;

// What service 0 keeps for the options and the budget, answered through the options' hooks.
struct ServiceZero {
    uint8_t optionBytes[kOptionByteCount];
    // Indexed by player index and read in two ways: the highest set bit among 0 to 5 is the level,
    // and a value other than 0 means the completion slot is set.
    uint32_t itemValues[3];
    // The budget looks at whether this is set, not at its size: both 1 and 7 add 50.
    int32_t bonusWord;
    uint8_t budgetBonusByte;
    uint8_t restrictedMode;
};
ServiceZero g_zero;

// Scans from bit 5 down and stops at the first set bit, so the highest wins: 1u << 3 gives 3, and
// 0b100100 gives 5. Zero, or a value with bits above 5 only, gives -1, which the budget counts as
// nothing.
int32_t PriorityBit(uint32_t value) {
    for (int32_t bit = 5; bit >= 0; --bit) {
        if ((value >> bit & 1u) != 0) return bit;
    }
    return -1;
}

// The lambdas capture nothing and read g_zero at each call, so a test can change a field after the
// hooks are installed and the next call sees it. Hooks that are not assigned here, such as
// excludesMarkedRecords, keep their value-initialised state until a test supplies them.
OptionsServices ServiceZeroAnswers() {
    OptionsServices services{};
    services.getOptionByte = [](int32_t i) { return g_zero.optionBytes[i]; };
    services.setOptionByte = [](int32_t i, uint8_t v) { g_zero.optionBytes[i] = v; };
    services.isRestrictedMode = [] { return g_zero.restrictedMode != 0; };
    services.bonusWord = [] { return g_zero.bonusWord; };
    services.budgetBonusByte = [] { return g_zero.budgetBonusByte != 0; };
    services.itemPriorityBit = [](int32_t i) { return PriorityBit(g_zero.itemValues[i]); };
    services.completionSlotSet = [](int32_t i) { return g_zero.itemValues[i] != 0; };
    // Index 0 names the stat that the budget doubles; the other indices answer key 0.
    services.progressStatKey = [](int32_t i) { return i == 0 ? uint64_t{0x6b267c7232cbb1fc} : uint64_t{0}; };
    return services;
}

// Fills in the bit, the key and the cost and leaves the other numbers at 0, so a test that needs
// another kind writes it into the entry afterwards.
OptionUnlockEntry MakeOption(int32_t bit, uint64_t key, int32_t cost) {
    return OptionUnlockEntry{bit, key, "option", 0, cost, 0, 0, 0, 0, 0};
}

class UnlockStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_zero = ServiceZero{};
        // The old hooks are saved before the replacement goes in; the other way round, TearDown
        // would restore the lambdas.
        saved_ = GetOptionsServices();
        SetOptionsServices(ServiceZeroAnswers());
        stats_ = std::make_unique<StatsService>();
        // Slot 9 gets the address of an object owned by stats_, so it has to be taken back before
        // the fixture is destroyed.
        ServiceLocator::Register(9, stats_.get(), sizeof(StatsService));
        GlobalUnlockState = UnlockState{};
        ProfileStore::Reset();
        UnlockEventSink::Reset();
        OptionHookRecord::Reset();
        RecordRegistry::Reset();
        // Entry i has bit i. Entry 2 costs 3 and is the one that starts locked; the four others
        // are free, which makes the unlocked set 0b11011.
        options_[0] = MakeOption(0, kOptionPairFirst, 0);
        options_[1] = MakeOption(1, kOptionPairSecond, 0);
        options_[2] = MakeOption(2, kOption0, 3);
        options_[3] = MakeOption(3, kOption1, 0);
        options_[4] = MakeOption(4, kOption3, 0);
        // The registered list points into options_, so a test can rewrite an entry's key, cost or
        // kind and later lookups see the change.
        for (int32_t i = 0; i < 5; ++i) optionPointers_[i] = &options_[i];
        optionList_ = {optionPointers_, 5};
        NameRegistry::Register(kOptionUnlockListKey, &optionList_);
    }
    void TearDown() override {
        // The registries are emptied while the fixture's list and entries still exist; members are
        // destroyed only after TearDown has returned.
        NameRegistry::Reset();
        RecordRegistry::Reset();
        ServiceLocator::Register(9, nullptr, 0);
        SetOptionsServices(saved_);
    }

    UnlockState& State() { return GlobalUnlockState; }

    // The same object that the hooks read, so a write through app_ changes their answers.
    ServiceZero* app_ = &g_zero;
    OptionsServices saved_{};
    std::unique_ptr<StatsService> stats_;
    OptionUnlockEntry options_[5];
    const OptionUnlockEntry* optionPointers_[5];
    OptionUnlockList optionList_;
    ScopedAssertThrow assertThrow_;
};

TEST_F(UnlockStateTest, ExportedRowsWriteEachCostInTheLanguagesNumberFormat) {
    Localization::Reset();
    // This text is the thousands separator: 12500 is written as 12,500, while 3 has too few digits
    // to need it.
    Localization::AddText("english", 0xdf10d34a297932cf, ",");
    Localization::SetLanguage("english");
    options_[0].cost = 12500;
    OptionRow rows[5] = {};
    ASSERT_EQ(ExportOptionRows(rows), 5);
    EXPECT_STREQ(rows[0].costText, "12,500");
    EXPECT_STREQ(rows[2].costText, "3");
    Localization::Reset();
}

TEST_F(UnlockStateTest, TheBudgetSumsItsEightTerms) {
    EXPECT_EQ(State().ComputeBudget(false), 0);
    app_->itemValues[1] = 1u << 3;  // level 3 on the second player index
    EXPECT_EQ(State().ComputeBudget(false), 250);
    app_->itemValues[0] = 1u << 5;  // the larger of the two levels counts
    // Level 3 is worth 250 and level 5 is worth 600; if the two players' levels were added, this
    // would be 850.
    EXPECT_EQ(State().ComputeBudget(false), 600);
    app_->itemValues[0] = app_->itemValues[1] = 0;
    app_->budgetBonusByte = 1;
    app_->bonusWord = 7;
    StatsService::SetInt(stats_.get(), 0x6b267c7232cbb1fc, 4);  // doubled
    StatsService::SetInt(stats_.get(), 0x7bfbe0b25c448b4b, 1);  // 50
    StatsService::SetInt(stats_.get(), 0x38d8375d7ed86182, 9);  // 20
    StatsService::SetInt(stats_.get(), 0xcc281a5759e2d2f1, 0);  // not above 0
    // In order: the bonus byte 100, the bonus word 50, the progress stat 4 doubled to 8, then 50
    // and 20 for two stats above 0. The value 9 still gives a flat 20, so that term is not scaled.
    EXPECT_EQ(State().ComputeBudget(false), 100 + 50 + 8 + 50 + 20);
    ProgressLists::SetBudgetCount(2);
    EXPECT_EQ(State().ComputeBudget(false), 100 + 50 + 8 + 50 + 20 + 40) << "twenty for each counted";
    // The count is global and would add to the budgets of later tests if it stayed at 2.
    ProgressLists::SetBudgetCount(0);
}

TEST_F(UnlockStateTest, ALevelOutsideZeroToFiveAddsNothing) {
    const OptionsServices saved = GetOptionsServices();
    OptionsServices levels = saved;
    for (int32_t level : {-1, 6}) {
        // A lambda without captures can reach only variables with static storage. The value is
        // assigned in a separate statement because a static initialiser would run in the first
        // pass only and leave the level at -1 for both.
        static int32_t g_level;
        g_level = level;
        levels.itemPriorityBit = [](int32_t) { return g_level; };
        SetOptionsServices(levels);
        EXPECT_EQ(State().ComputeBudget(false), 0) << level;
    }
    SetOptionsServices(saved);
}

TEST_F(UnlockStateTest, CapacityIsTheBudgetPlusFiveAndABitSetAgainIsChargedAgain) {
    // In these initialisers the first number is the record's id, the second its cost and the
    // fourth its bit, so this one costs 5 and owns bit 3.
    UnlockableRecord five{0x51, 5, 0, 3, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    UnlockableRecord six = five;
    six.cost = 6;
    // With an empty budget the capacity is 0 + 5, so a cost of 6 is one too many. A refusal must
    // leave no trace: no points spent and no dirty mark.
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
    // Capacity is now 55 with 5 spent. Bit 3 is already set, yet the purchase succeeds and charges
    // another 5, so callers that want to pay once must test for the unlock first.
    EXPECT_TRUE(State().UnlockRecord(&five));
    EXPECT_EQ(State().spentPoints, 10u);
}

TEST_F(UnlockStateTest, RelockingFloorsTheSpentPointsAtZero) {
    UnlockableRecord record{0x52, 10, 0, 70, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    // Bit 70 lives in the second 64-bit word at position 70 - 64 = 6.
    State().recordUnlockMask[1] = uint64_t{1} << 6;
    State().spentPoints = 4;
    // The refund of 10 is larger than the 4 points spent, so the count stops at 0 rather than
    // going below it.
    EXPECT_TRUE(State().RelockRecord(&record, true));
    EXPECT_EQ(State().spentPoints, 0u);
    EXPECT_FALSE(State().IsRecordUnlocked(&record));
    EXPECT_FALSE(State().RelockRecord(&record, true));  // no longer unlocked
}

TEST_F(UnlockStateTest, BitsOutsideAMaskAreNeverWritten) {
    // A two-word mask covers bits 0 to 127; bit 130 would fall into a word with index 2, which
    // does not exist.
    ChoiceRecord record{0x53, 3, 0, 130, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    // The capacity of 55 lets both purchases through, so what is tested is the mask bound and not
    // the price.
    app_->bonusWord = 1;
    const UnlockState before = State();
    EXPECT_TRUE(State().UnlockChoiceRecord(&record));
    EXPECT_EQ(State().spentPoints, 3u);  // charged, but no bit set
    EXPECT_EQ(State().choiceUnlockMask[0], before.choiceUnlockMask[0]);
    EXPECT_EQ(State().choiceUnlockMask[1], before.choiceUnlockMask[1]);
    // Other masks are compared too, because a write past the end of a mask could land in a
    // different member of the state.
    EXPECT_EQ(State().presetUnlockMask, before.presetUnlockMask);
    UnlockableRecord recordBit = record;
    EXPECT_TRUE(State().UnlockRecord(&recordBit));
    EXPECT_EQ(State().recordUnlockMask[1], 0u);
    EXPECT_EQ(State().groupUnlockMask, 0u);
}

TEST_F(UnlockStateTest, RequirementKindsAndUnlockTests) {
    // Kind 6 is met whatever the key. Kind 7 asks for a threshold row by key, and no such list is
    // registered in this test.
    EXPECT_TRUE(IsRequirementMet(&State(), 6, 0));
    EXPECT_TRUE(IsRequirementMet(&State(), 6, 0x99));
    EXPECT_FALSE(IsRequirementMet(&State(), 7, 0));
    EXPECT_FALSE(IsRequirementMet(&State(), 8, 0x99));
    // An option of cost 0 is unlocked with an empty mask; one of cost 3 is not until bought.
    EXPECT_TRUE(IsRequirementMet(&State(), 2, kOptionPairFirst));
    EXPECT_FALSE(IsRequirementMet(&State(), 2, kOption0));
    State().optionUnlockMask = 1u << 2;
    EXPECT_TRUE(IsRequirementMet(&State(), 2, kOption0));

    // The 1 in the tenth place makes the record depend on the bonus word. Its cost is 0 and its
    // bit 5 is set below, so that word is the one thing lacking.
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
    // While suppressed, the call still reports success and marks the profile dirty, although the
    // entry goes on reading as unseen.
    EXPECT_TRUE(State().MarkVisualSeen(&visual));
    EXPECT_FALSE(State().IsVisualSeen(&visual));
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, 1);
    State().seenSuppressed = 0;
    // The entry is marked a second time before the check, so nothing here promises that a
    // suppressed mark is applied later.
    State().MarkVisualSeen(&visual);
    EXPECT_TRUE(State().IsVisualSeen(&visual));
}

TEST_F(UnlockStateTest, OptionPairsUnlocksAndUnchangedValues) {
    EXPECT_TRUE(State().SetOption(kOptionPairSecond, 1));
    // Switching on the first of the pair has to clear the second, which was switched on just
    // before.
    EXPECT_TRUE(State().SetOption(kOptionPairFirst, 1));
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 1);
    EXPECT_EQ(GetNamedGameFlag(kOptionPairSecond), 0);
    EXPECT_FALSE(AreExclusiveOptionsOff()) << "the first of the pair on";
    EXPECT_TRUE(State().SetOption(kOptionPairFirst, 0));
    EXPECT_TRUE(AreExclusiveOptionsOff());
    EXPECT_TRUE(State().SetOption(kOptionPairSecond, 1));
    EXPECT_FALSE(AreExclusiveOptionsOff()) << "the second of the pair on";
    // Switching one off leaves its partner as it is.
    app_->optionBytes[5] = 1;
    // Byte 5 was written directly, because SetOption would have switched the partner off. Both are
    // therefore on when the second is switched off, and the first must survive.
    EXPECT_TRUE(State().SetOption(kOptionPairSecond, 0));
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 1);

    // Setting the current value calls no setter.
    const OptionsServices saved = GetOptionsServices();
    OptionsServices counting = saved;
    // Static so that the counting lambda can reach it without a capture; it is set to 0 separately
    // because the initialiser of a static runs only once.
    static int32_t g_setterCalls;
    g_setterCalls = 0;
    counting.setOptionByte = [](int32_t, uint8_t) { ++g_setterCalls; };
    SetOptionsServices(counting);
    // The first option is already 1, so the call returns false: the result means that something
    // changed, not that the option now has the value.
    EXPECT_FALSE(State().SetOption(kOptionPairFirst, 1));
    EXPECT_EQ(g_setterCalls, 0);
    SetOptionsServices(saved);

    // Locked: refused; switching off needs no unlock.
    EXPECT_FALSE(State().SetOption(kOption0, 1));
    // The byte is written directly because SetOption has just refused to switch this locked option
    // on.
    app_->optionBytes[0] = 1;
    EXPECT_TRUE(State().SetOption(kOption0, 0));
    // A key that is in no list is refused like a locked one, and reading it gives 0.
    EXPECT_FALSE(State().SetOption(0x1234, 1));
    EXPECT_EQ(GetNamedGameFlag(0x1234), 0);
}

TEST_F(UnlockStateTest, SwitchingOptionOneOffTakesOptionZeroWithItUnlessUnlocked) {
    app_->optionBytes[0] = 1;
    app_->optionBytes[1] = 1;
    // Option 0 costs 3 and its bit is not in the mask, so it cannot stay on without option 1 and
    // goes off with it.
    EXPECT_TRUE(State().SetOption(kOption1, 0));
    EXPECT_EQ(app_->optionBytes[0], 0);

    State().optionUnlockMask = 1u << 2;  // option 0 unlocked itself
    app_->optionBytes[0] = 1;
    app_->optionBytes[1] = 1;
    EXPECT_TRUE(State().SetOption(kOption1, 0));
    // With its own bit 2 set, option 0 no longer depends on option 1 and stays on.
    EXPECT_EQ(app_->optionBytes[0], 1);
}

TEST_F(UnlockStateTest, OptionsAreSuspendedInARestrictedStateAndReturnAfterIt) {
    State().SetOption(kOption3, 1);
    app_->restrictedMode = 1;
    // Update is the step that reacts to the restriction: it switches the running options off and
    // remembers which ones to bring back.
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOption3), 0);
    // Switched on during the restriction: taken back at once, and it does not return.
    State().SetOption(kOptionPairFirst, 1);
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 0);

    app_->restrictedMode = 0;
    // Only what was on when the restriction began comes back, here kOption3. The snapshot is
    // emptied at the same time, so a later Update has nothing left to bring back.
    State().Update();
    EXPECT_EQ(GetNamedGameFlag(kOption3), 1);
    EXPECT_EQ(GetNamedGameFlag(kOptionPairFirst), 0);
    EXPECT_EQ(State().optionSnapshot, 0u);
}

TEST_F(UnlockStateTest, TheWorldOptionRefreshesTheWorldAndPostsItsEvent) {
    // The free entry at bit 4 takes over the world option's key, so SetOption finds the option
    // listed and unlocked.
    options_[4].key = kWorldOptionId;
    // The queue is global and may already hold messages, so the test compares with its size
    // beforehand instead of an absolute number.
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

TEST_F(UnlockStateTest, TheWorldOptionSignalsTheListenersComponentWithItsIdentity) {
    constexpr uint64_t kListenerName = 0xb79548aa8a35c611;
    constexpr uint64_t kListenerComponent = 0x7d043ba4b77c558b;
    Entity::ResetTypedComponents();
    options_[4].key = kWorldOptionId;
    // The bystander carries the same component type under another entity name, to show that the
    // type alone does not make it a listener.
    auto bystander = std::make_unique<WorldEntity>();
    bystander->nameHash = 0x1234;
    TypedComponent* unnamed = Entity::AddTypedComponent(bystander.get(), kListenerComponent);
    auto listener = std::make_unique<WorldEntity>();
    listener->nameHash = kListenerName;
    // A component of another type goes first, so the wanted one gets index 1. With index 0 the
    // check below could not tell a real index from bytes left at zero.
    Entity::AddTypedComponent(listener.get(), 0x99);
    TypedComponent* component = Entity::AddTypedComponent(listener.get(), kListenerComponent);

    EXPECT_TRUE(State().SetOption(kWorldOptionId, 1));
    EXPECT_EQ(component->signals, 1u);
    EXPECT_EQ(component->lastSignal, 0x6b2445c56757c8d7u);
    // The argument identifies the receiving component by its id and its index, not by a pointer.
    EXPECT_EQ(component->lastArgument.GetKey(), component->id);
    uint32_t index = 0;
    // The index is four bytes at offset 8 of the payload; memcpy copies them out without assuming
    // that the address is aligned for an integer.
    std::memcpy(&index, component->lastArgument.payload + 8, sizeof(index));
    EXPECT_EQ(index, component->index);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(unnamed->signals, 0u) << "only the named entity's component is told";

    EXPECT_FALSE(State().SetOption(kWorldOptionId, 1)) << "no change, no signal";
    EXPECT_EQ(component->signals, 1u);
    // Without the component the option still changes and posts its event.
    listener.reset();
    const size_t queued = GetGlobalMessageQueue()->Size();
    // The listener has been destroyed by now, so the switch must work without finding its
    // component.
    EXPECT_TRUE(State().SetOption(kWorldOptionId, 0));
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    GetGlobalMessageQueue()->Clear();
    Entity::ResetTypedComponents();
}

TEST_F(UnlockStateTest, OptionsWithTheirOwnNotificationSendTheirKey) {
    struct Case {
        uint64_t id;
        uint64_t key;
    };
    // Three options have a notification key of their own. kOption3 is the control: its key 0
    // stands for no notification expected.
    for (const Case& c :
         {Case{0x4bd599e9a46dfdcd, kOptionNotifyKeys[0]}, Case{kWorldOptionId, kOptionNotifyKeys[1]},
          Case{0xfa745ca293e00e51, kOptionNotifyKeys[2]}, Case{kOption3, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // The record is emptied for each case, which also drops whatever switching the previous
        // option off has sent.
        OptionHookRecord::Reset();
        // One free entry serves all cases: only its key changes, so each id is listed and unlocked
        // in turn.
        options_[4].key = c.id;
        EXPECT_TRUE(State().SetOption(c.id, 1));
        EXPECT_EQ(OptionHookRecord::Notifications(),
                  c.key != 0 ? std::vector<uint64_t>{c.key} : std::vector<uint64_t>{});
        State().SetOption(c.id, 0);
    }
    GetGlobalMessageQueue()->Clear();
}

TEST_F(UnlockStateTest, EachOptionIdWritesItsOwnByte) {
    struct Case {
        uint64_t id;
        int32_t byte;
    };
    // Bytes 4 and 11 do not occur in this table: none of the ids listed here writes them.
    const Case cases[] = {
        {0x0de028e6eef09841, 0},
        {0x88a75ffa5deb5872, 1},
        {0xd2211b5aefb89fea, 2},
        {0x5730ccd1ec676246, 3},
        {0x375c91627b7a7030, 5},
        {0x7da30c17096025bc, 6},
        {0x8d55ea697aea6aad, 7},
        {0xba1bc568fc1611ad, 8},
        {0x8af98bf71a6f6cda, 9},
        {0x96986d5eb1c0d31c, 10},
        {0xfa745ca293e00e51, 12},
        {0xd905a02ff3d82974, 13},
        {0x4bd599e9a46dfdcd, kExtraOptionByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        // Cleared for each case, or the bytes switched on by earlier cases would fail the
        // comparison below.
        g_zero = ServiceZero{};
        options_[4].key = c.id;
        // 0x1f covers bits 0 to 4, all five listed entries, so no case is refused as locked.
        State().optionUnlockMask = 0x1f;
        EXPECT_TRUE(State().SetOption(c.id, 1));
        // All bytes are compared, not just the expected one, so an id that writes a second byte
        // fails as well.
        for (int32_t byte = 0; byte < kOptionByteCount; ++byte)
            EXPECT_EQ(g_zero.optionBytes[byte], byte == c.byte ? 1 : 0) << "byte " << byte;
        EXPECT_EQ(GetNamedGameFlag(c.id), 1);
    }
}

TEST_F(UnlockStateTest, TheResetsClearTheirOptionBytesAndLeaveTheOthers) {
    struct Case {
        const char* name;
        void (*reset)();
        std::vector<int32_t> kept;
    };
    // Each list names the bytes that survive. Byte 11 outlives all three resets, the primary one
    // clears just bytes 0 and 1, and bytes 5 to 8 are cleared only by the full reset.
    const Case cases[] = {
        {"all", &ResetAllOptions, {11}},
        {"secondary", &ResetSecondaryOptions, {0, 1, 5, 6, 7, 8, 11}},
        {"primary", &ResetPrimaryOptions, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, kExtraOptionByte}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All bytes start at 1, so a byte that was left alone can be told from one that was
        // cleared.
        for (uint8_t& byte : g_zero.optionBytes) byte = 1;
        WorldOptionFlag = 1;
        c.reset();
        for (int32_t byte = 0; byte < kOptionByteCount; ++byte) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), byte) != c.kept.end();
            EXPECT_EQ(g_zero.optionBytes[byte], kept ? 1 : 0) << "byte " << byte;
        }
        // The world option lives in a flag of its own outside the bytes; the full and the
        // secondary reset clear it, the primary one does not.
        EXPECT_EQ(WorldOptionFlag, c.reset == &ResetPrimaryOptions ? 1 : 0);
    }
    WorldOptionFlag = 0;
}

TEST_F(UnlockStateTest, ResetAllDropsTheVisualSelectionAndTheOptions) {
    static const VisualUnlockEntry visual = {};
    State().appliedVisual = &visual;
    State().selectedVisual = &visual;
    // The fields get values other than 0 first, so that the checks can tell a reset field from one
    // that was never set.
    State().previousEffect = 3;
    State().effectLoading = 1;
    app_->optionBytes[3] = 1;
    State().ResetAll();
    EXPECT_EQ(State().appliedVisual, nullptr);
    EXPECT_EQ(State().selectedVisual, nullptr);
    EXPECT_EQ(State().previousEffect, 0u);
    EXPECT_EQ(State().effectLoading, 0u);
    EXPECT_EQ(app_->optionBytes[3], 0);
}

// The camera reads the selected key only for an entry that shows something.
TEST(UnlockStateVisualKey, IsTheSelectedKeyOnlyWithAPresentationOrAnEffect) {
    struct Case {
        uint64_t presentationId;
        uint64_t effectResource;
        uint64_t key;
    };
    // The entry's key is 0x7e in each case. The first case expects 0 all the same, because an
    // entry with neither a presentation nor an effect counts as showing nothing; either one is
    // enough.
    for (const Case& c : {Case{0, 0, 0}, Case{0x11, 0, 0x7e}, Case{0, 0x22, 0x7e}, Case{0x11, 0x22, 0x7e}}) {
        SCOPED_TRACE(testing::Message() << c.presentationId << " " << c.effectResource);
        VisualUnlockEntry entry{};
        entry.key = 0x7e;
        entry.presentationId = c.presentationId;
        entry.effectResource = c.effectResource;
        UnlockState state{};
        state.selectedVisual = &entry;
        // No case expects this filler, so an output that was never written fails the check.
        uint64_t out = 0x5eed;
        // The function returns the pointer it was given, which is why the result can be
        // dereferenced directly further down.
        EXPECT_EQ(state.GetSelectedVisualKey(&out), &out);
        EXPECT_EQ(out, c.key);
    }
    UnlockState none{};
    uint64_t out = 0x5eed;
    EXPECT_EQ(*none.GetSelectedVisualKey(&out), 0u) << "nothing selected";
}

TEST(MatchAnyRecord, SetsTheBitOfEveryRegistryRecordWithABit) {
    struct Case {
        uint64_t kindKey;
        int32_t bit;
        uint64_t low;
        uint64_t high;
    };
    // Bit 5 goes to the low word and bit 70 to the high word at 70 - 64 = 6. A record with bit -1
    // adds nothing, nor does one whose kind key differs by 1.
    for (const Case& c : {Case{kRegistryRecordKind, 5, 1u << 5, 0}, Case{kRegistryRecordKind, 70, 0, 1u << 6},
                          Case{kRegistryRecordKind, -1, 0, 0}, Case{kRegistryRecordKind + 1, 5, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit);
        UnlockableRecord record{};
        record.bit = c.bit;
        // Works on a copy, so the shared default filter stays as it is for the next case.
        RecordFilter filter = kDefaultRecordFilter;
        MatchAnyRecord(c.kindKey, &record, &filter);
        EXPECT_EQ(filter.mask[0], c.low);
        EXPECT_EQ(filter.mask[1], c.high);
    }
}

TEST_F(UnlockStateTest, ListedFlagsAreTheOptionsOfKindOne) {
    // Entry 4 is kOption3. It becomes the one option of kind 1, so AnyListedFlagSet has to stay
    // false until that option itself is switched on.
    options_[4].kind = 1;
    EXPECT_TRUE(State().SetOption(kOptionPairFirst, 1));
    EXPECT_TRUE(AnyOptionActive());
    EXPECT_FALSE(AnyListedFlagSet()) << "an option of kind 0 is on";
    EXPECT_TRUE(State().SetOption(kOption3, 1));
    EXPECT_TRUE(AnyListedFlagSet());
}

TEST_F(UnlockStateTest, ResetIfUnchangedDoesNothingAfterAnUnlock) {
    UnlockableRecord record{0x55, 0, 0, 2, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    // The record is free, but unlocking it still sets the changed mark, and that mark holds the
    // reset back.
    State().UnlockRecord(&record);
    State().seenBitsA = 5;
    State().ResetIfUnchanged();
    EXPECT_EQ(State().seenBitsA, 5u);
    // A fresh state has no changed mark, so the same call now goes ahead and clears the bits.
    GlobalUnlockState = UnlockState{};
    State().seenBitsA = 5;
    State().ResetIfUnchanged();
    EXPECT_EQ(State().seenBitsA, 0u);
    EXPECT_EQ(State().saveRequested, 1);
    // The reset only asks for a save by raising a flag; the next Update takes the request and
    // lowers it.
    State().Update();
    EXPECT_EQ(State().saveRequested, 0);
}

TEST_F(UnlockStateTest, UnlockedOptionBitsAreTheFreeAndTheBoughtAndUnseenOnesAreNoticed) {
    uint64_t bits = 0;
    State().GetUnlockedOptionBits(&bits);
    // 0x1b is 0b11011: bits 0, 1, 3 and 4 are free, and bit 2 is missing because it has not been
    // bought.
    EXPECT_EQ(bits, 0x1bu) << "every option but the one of cost 3";
    State().optionUnlockMask = 1u << 2;
    State().GetUnlockedOptionBits(&bits);
    EXPECT_EQ(bits, 0x1fu);

    EXPECT_TRUE(State().AnyOptionUnseen());
    // Starts at 1 on purpose, leaving entry 0 as the single unseen one.
    for (int32_t i = 1; i < 5; ++i) State().MarkOptionSeen(options_[i].key);
    EXPECT_TRUE(State().AnyOptionUnseen()) << "the first is unseen";

    // Only the listed entries count: with the list ending before the fifth, the fifth unseen
    // does not.
    State().optionSeen = 0;
    for (int32_t i = 0; i < 4; ++i) State().MarkOptionSeen(options_[i].key);
    EXPECT_TRUE(State().AnyOptionUnseen()) << "the last is unseen";
    // The fifth pointer stays in the array and only the count shrinks, so the walk has to be
    // bounded by the count; the unlocked set drops from 0x1f to 0x0f in the same way.
    optionList_.count = 4;
    EXPECT_FALSE(State().AnyOptionUnseen());
    State().GetUnlockedOptionBits(&bits);
    EXPECT_EQ(bits, 0x0fu);
}

TEST_F(UnlockStateTest, ListQueriesCountOnlyTheListedEntriesAndDefaultWithoutAList) {
    EXPECT_EQ(GetOptionUnlockCost(kOption0), 3);
    EXPECT_EQ(GetOptionUnlockCost(0x1234), 2) << "an option that is not listed";
    PresetRow presetRows[1] = {};
    EXPECT_EQ(ExportPresetRows(presetRows, 1), 0) << "no preset list";

    // Entries past the count are not part of the list.
    FixedUnlockEntry f0{0, 1, 7, nullptr, 0};
    FixedUnlockEntry f1{1, 1, 7, nullptr, 0};
    const FixedUnlockEntry* fixed[2] = {&f0, &f1};
    // The count is 1 although the array holds two entries with key 7, so the second must not be
    // counted yet.
    FixedUnlockList fixedList{fixed, 1};
    NameRegistry::Register(kFixedUnlockListKey, &fixedList);
    EXPECT_EQ(CountFixedEntriesWithKey(7), 1);
    fixedList.count = 2;
    EXPECT_EQ(CountFixedEntriesWithKey(7), 2);
    EXPECT_EQ(CountFixedEntriesWithKey(8), 0);

    // Granted through A, through B, through both, and not at all (twice).
    VisualUnlockEntry none{0, 0x61, "v0", 0, 0, 0, 0, 0, 0};
    VisualUnlockEntry none2{4, 0x65, "v4", 0, 0, 0, 0, 0, 0};
    VisualUnlockEntry a{1, 0x62, "v1", 4, 0, 0, 0, 1, 0};
    VisualUnlockEntry b{2, 0x63, "v2", 4, 0, 0, 0, 0, 1};
    VisualUnlockEntry both{3, 0x64, "v3", 4, 0, 0, 0, 1, 1};
    // The last two numbers of an entry are its grants A and B. The entry with both is counted
    // once, so the total is 3 and not 4.
    const VisualUnlockEntry* visuals[5] = {&none, &none2, &a, &b, &both};
    VisualUnlockList visualList{visuals, 5};
    NameRegistry::Register(kVisualUnlockListKey, &visualList);
    EXPECT_EQ(CountGrantedVisualEntries(), 3);
}

TEST_F(UnlockStateTest, GroupRowsCopyTheirEntriesAndAreAllOpenOnceACompletionSlotIsSet) {
    // The member pointers just need distinct addresses to compare; the array's own slots provide
    // them.
    void* members[2] = {&members[0], &members[1]};
    GroupUnlockEntry first{{"first", 0xb1}, 4, 7, 0xa0, 0xc1, {members, 2}};
    GroupUnlockEntry second{{"second", 0xb2}, 5, 9, 0xa1, 0xc2, {}};
    const GroupUnlockEntry* groups[2] = {&first, &second};
    GroupUnlockList groupList{groups, 2};
    NameRegistry::Register(kGroupUnlockListKey, &groupList);
    auto rows = std::make_unique<GroupRow[]>(2);

    // The last argument picks a group by its key: 0xc2 leaves only the second entry, and 0 takes
    // them all.
    ASSERT_EQ(State().ExportGroupRows(rows.get(), 2, 0xc2), 1) << "only the asked group";
    EXPECT_EQ(rows[0].key, 0xb2u);
    ASSERT_EQ(State().ExportGroupRows(rows.get(), 2, 0), 2);
    EXPECT_EQ(rows[0].bit, 4);
    EXPECT_EQ(rows[0].cost, 7);
    EXPECT_STREQ(rows[0].name, "first");
    EXPECT_STREQ(rows[0].costText, "7");
    ASSERT_EQ(rows[0].memberCount, 2u);
    EXPECT_EQ(rows[0].members[1], &members[1]);
    // No progress id is set and no completion slot either, so the row starts out closed.
    EXPECT_EQ(rows[0].openByProgress, 0);

    // A value other than 0 on one player index is enough: both rows open, though no progress has
    // been made.
    app_->itemValues[PlayerIndexA] = 1;
    ASSERT_EQ(State().ExportGroupRows(rows.get(), 2, 0), 2);
    EXPECT_EQ(rows[0].openByProgress, 1);
    EXPECT_EQ(rows[1].openByProgress, 1);
}

TEST_F(UnlockStateTest, LeadingOpenGroupRowsGiveOneTierBitPerRunOfAGroup) {
    // A key's place in this list is its rank: 0xa0 is 0, 0xa1 is 1 and 0xa2 is 2.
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
    // The reached rank is 1. Rows k1a (rank 0), k1b and k2 (both rank 1) are open, and k3 (rank 2)
    // ends the leading run, which gives 3.
    State().progressId = 0xa1;
    EXPECT_EQ(State().CountLeadingOpenGroups(), 3);
    EXPECT_TRUE(State().AnyNewGroupRow());

    const RewardTriple two[2] = {{1, 1, "a"}, {2, 2, "b"}};
    const RewardList twoRewards{two, 2};
    ProgressLists::SetRewardList(PlayerIndexB, &twoRewards);
    RewardTriple out[4] = {};
    // The three open rows form two runs of a group, k1 with two rows and k2 with one, so two
    // rewards come out rather than three.
    ASSERT_EQ(State().CollectGroupRewards(out), 2);
    EXPECT_EQ(out[1].first, 2u);

    const RewardList oneReward{two, 1};
    ProgressLists::SetRewardList(PlayerIndexB, &oneReward);
    // Two runs now meet a list with a single reward; the second place is filled by the extra
    // reward, which is not in the list.
    ASSERT_EQ(State().CollectGroupRewards(out), 2);
    EXPECT_EQ(out[0].first, 1u);
    EXPECT_EQ(out[1].first, 0xbfe344f2b94be45cu);  // the extra reward

    // With a completion slot set every exported row is open, whatever the progress.
    app_->itemValues[PlayerIndexA] = 1;
    EXPECT_EQ(State().CountLeadingOpenGroups(), 4);
    ProgressLists::Reset();
}

// Availability of each record, on a player side that has reached its completion slot and
// then on one that has not: a record of another side, level, stat, platform or kind fails;
// without completion only a record whose progress rank is within the reached rank opens.
TEST_F(UnlockStateTest, RecordsAreAvailableBySideLevelStatProgressKindAndPlatform) {
    const uint64_t progress[3] = {0xa0, 0xa1, 0xa2};
    const ProgressList list{progress, 3};
    ProgressLists::SetProgressList(PlayerIndexA, &list);
    ProgressLists::SetProgressList(PlayerIndexB, &list);
    // Ranks start at 0, so 0xa1 at position 1 opens requirements on 0xa0 and 0xa1 but not on 0xa2.
    State().progressId = 0xa1;  // rank 1
    StatsService::SetInt(stats_.get(), 0x7101, 0);
    StatsService::SetInt(stats_.get(), 0x7102, 5);
    // Builds a record that costs 1 and has no requirement. Each case then changes one or two
    // fields, so a wrong result points at that rule.
    auto record = [](int32_t bit) {
        return UnlockableRecord{
            0x100u + static_cast<uint64_t>(bit), 1, 0, bit, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    };
    struct Case {
        const char* what;
        UnlockableRecord record;
        bool reachedSide;
        bool unreachedSide;
    };
    std::vector<Case> cases;
    cases.push_back({"no requirement", record(0), true, true});
    UnlockableRecord r = record(1);
    // 0x6 sets bits 1 and 2 and leaves bit 0 clear, and the record must fail on both sides.
    r.platformMask = 0x6;
    cases.push_back({"not for this store kind", r, false, false});
    r = record(2);
    // Rank 2 lies beyond the reached rank 1, so only a set completion slot can open this record.
    r.progressRequirement = 0xa2;
    cases.push_back({"progress beyond the rank", r, true, false});
    r = record(3);
    r.progressRequirement = 0xa0;
    cases.push_back({"progress within the rank", r, true, true});
    r = record(4);
    r.progressRequirement = 0xa0;
    // Its completion slot is the one of PlayerIndexA, which stays 0 in both passes. The
    // requirement is rank 0 and would pass on the first side, so the side alone closes it.
    r.secondSide = 1;
    cases.push_back({"the other side: unreached, no rank of its own", r, false, false});
    r = record(5);
    r.requiredLevel = 3;
    cases.push_back({"a level above the side's", r, false, false});
    r = record(6);
    r.requiredLevel = 2;
    cases.push_back({"the side's level", r, true, true});
    r = record(7);
    r.statKey = 0x7101;
    cases.push_back({"a stat at 0", r, false, false});
    // Bit 70 checks that the second word of the mask is filled as well.
    r = record(70);
    r.statKey = 0x7102;
    cases.push_back({"a positive stat, in the second word", r, true, true});
    r = record(9);
    // A record with bit -1 has no place in the mask; the loop below skips it, because the bit is
    // used there as an index and a shift count.
    r.bit = -1;
    cases.push_back({"no bit", r, false, false});
    // Registering waits until the vector is complete: a further push_back could move the cases and
    // leave the registry with stale addresses.
    for (const Case& c : cases) RecordRegistry::Register(kUnlockableRecordType, &c.record);

    for (const bool reached : {true, false}) {
        // The slot value 1u << 2 marks completion. The level hook is fixed at 2 below, because the
        // value 0 of the unreached pass would otherwise give level -1 and mix two rules.
        app_->itemValues[PlayerIndexB] = reached ? 1u << 2 : 0;  // level 2 either way
        OptionsServices services = ServiceZeroAnswers();
        services.itemPriorityBit = [](int32_t) { return 2; };
        SetOptionsServices(services);
        uint64_t mask[2] = {};
        State().GetAvailableRecordMask(mask);
        for (const Case& c : cases) {
            if (c.record.bit < 0) continue;
            const bool available = (mask[c.record.bit / 64] >> (c.record.bit % 64) & 1u) != 0;
            EXPECT_EQ(available, reached ? c.reachedSide : c.unreachedSide)
                << c.what << (reached ? " reached" : "");
        }
    }

    // Anything new: an available bit the seen set lacks, in either word.
    uint64_t mask[2] = {};
    // The unreached side is still in force from the last pass, and bit 70 is open there, so the
    // second word is not empty.
    State().GetAvailableRecordMask(mask);
    State().recordSeen[0] = mask[0];
    State().recordSeen[1] = 0;
    EXPECT_TRUE(State().AnyNewRecord()) << "bit 70 unseen";
    State().recordSeen[1] = mask[1];
    EXPECT_FALSE(State().AnyNewRecord());

    // Excluded records, while the application state excludes them.
    OptionsServices services = ServiceZeroAnswers();
    // Marking a record as excludable has an effect only while this hook answers true.
    services.excludesMarkedRecords = [] { return true; };
    SetOptionsServices(services);
    cases[0].record.excludable = 1;
    State().GetAvailableRecordMask(mask);
    // Record 0 has no requirement and was available in both passes, so only the exclusion can have
    // removed it.
    EXPECT_EQ(mask[0] & 1u, 0u);
    ProgressLists::Reset();
}

// The choice mask filters by kind and subkind (6 and 4 take any) over the choice records.
TEST_F(UnlockStateTest, ChoicesAreAvailableByKindAndSubkind) {
    // The twelfth and thirteenth numbers are the kind and the subkind: a is 2/1, b is 3/1 and c is
    // 2/0, with bits 0, 1 and 2.
    ChoiceRecord a{0x201, 1, 0, 0, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 2, 1, 0, 1};
    ChoiceRecord b{0x202, 1, 0, 1, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 3, 1, 0, 1};
    ChoiceRecord c{0x203, 1, 0, 2, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 2, 0, 0, 1};
    RecordRegistry::Register(kChoiceRecordType, &a);
    RecordRegistry::Register(kChoiceRecordType, &b);
    RecordRegistry::Register(kChoiceRecordType, &c);
    // For example, kind 2 with any subkind takes a and c, which is 0b101, while any kind with
    // subkind 0 takes only c, which is 0b100.
    const struct {
        int32_t kind, subkind;
        uint64_t mask;
    } cases[] = {{6, 4, 0x7}, {2, 4, 0x5}, {2, 1, 0x1}, {6, 0, 0x4}, {5, 4, 0x0}};
    for (const auto& k : cases) {
        uint64_t mask[2] = {};
        State().GetAvailableChoiceMask(mask, k.kind, k.subkind);
        EXPECT_EQ(mask[0], k.mask) << k.kind << " " << k.subkind;
    }
    // A choice whose progress requirement lies within the reached rank, without completion.
    const uint64_t progress[2] = {0xa0, 0xa1};
    const ProgressList list{progress, 2};
    ProgressLists::SetProgressList(PlayerIndexB, &list);
    // Bit 3, with a progress requirement on 0xa0, the entry of rank 0.
    ChoiceRecord d{0x204, 1, 0, 3, 0xa0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 2, 1, 0, 1};
    RecordRegistry::Register(kChoiceRecordType, &d);
    uint64_t mask[2] = {};
    State().GetAvailableChoiceMask(mask, 6, 4);
    EXPECT_EQ(mask[0], 0x7u) << "no progress id: no rank";
    State().progressId = 0xa1;
    State().GetAvailableChoiceMask(mask, 6, 4);
    // With 0xa1 reached the rank is 1, so the requirement of rank 0 is met and bit 3 joins the
    // mask.
    EXPECT_EQ(mask[0], 0xfu);
    State().progressId = 0;
    ProgressLists::Reset();
    // Taking the progress id and the list away closes the fourth choice again, so 0x7 covers all
    // that is available; 0x3 then leaves bit 2 as new.
    State().choiceSeen[0] = 0x7;
    EXPECT_FALSE(State().AnyNewChoice());
    State().choiceSeen[0] = 0x3;
    EXPECT_TRUE(State().AnyNewChoice());
}

// The progress id climbs to the highest entry whose own record has a progress word of 0 or
// more above it; only on the second player index.
TEST_F(UnlockStateTest, TheProgressIdAdvancesToTheHighestReachedEntryAboveIt) {
    const uint64_t progress[4] = {0xa0, 0xa1, 0xa2, 0xa3};
    // Each entry's record: a word under the progress key, or (0xa2) only under another key.
    PlayerProfileEntry words[4] = {{ProfileProgressKey, 1},
                                   {ProfileProgressKey, 0},
                                   {ProfileProgressKey + 1, 5},
                                   {ProfileProgressKey, -1}};
    // Each record points at its own word in words[], so changing a word later in the test changes
    // what that list entry reads.
    PlayerProfileRecord records[4] = {{0xa0, nullptr, nullptr, 0, &words[0], 1},
                                      {0xa1, nullptr, nullptr, 0, &words[1], 1},
                                      {0xa2, nullptr, nullptr, 0, &words[2], 1},
                                      {0xa3, nullptr, nullptr, 0, &words[3], 1}};
    const PlayerProfileRecord* const byIndex[4] = {&records[0], &records[1], &records[2], &records[3]};
    const ProgressList list{progress, 4, byIndex};
    ProgressLists::SetProgressList(PlayerIndexB, &list);
    EXPECT_EQ(State().GetProgressRank(), -1) << "no progress id";
    // The current profile's entries by list id are not what the walk reads.
    PlayerProfileEntry current[2] = {{0xa2, 3}, {0xa3, 3}};
    // These entries would make 0xa2 and 0xa3 look reached. The expected 0xa1 shows that the words
    // come from the list's own records.
    PlayerProfileRecord profile{0x1, nullptr, nullptr, 0, current, 2};
    ProfileRegistry::SetCurrent(&profile);
    SetCurrentPlayerIndex(PlayerIndexB);
    // 0xa0 has the word 1 and 0xa1 the word 0, and both count as reached since 0 is enough. The
    // higher of the two wins.
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0xa1u) << "0xa3's word is negative, 0xa2 has none";
    EXPECT_EQ(State().GetProgressRank(), 1);
    EXPECT_EQ(GetProgressRankOf(0xa2), 2);
    const int32_t notified = ProfileStore::Get()->progressNotifications;
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0xa1u);
    EXPECT_EQ(ProfileStore::Get()->progressNotifications, notified) << "its own entry is not taken again";
    State().progressId = 0xa2;
    // 0xa2 has no word of its own, but an id is never moved back to a lower entry, so it stays
    // where it is.
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0xa2u) << "nothing reached above it";
    words[3].progressWord = 0;
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0xa3u) << "the last entry once it is reached";
    words[3].progressWord = -1;
    // Only the first entry reached: without a progress id it is taken.
    State().progressId = 0;
    // 0xa1 now has a negative word too, which leaves 0xa0 as the only entry that can be taken.
    words[1].progressWord = -1;
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0xa0u);
    State().progressId = 0;
    // The words still allow 0xa0, so it is the player index alone that stops the advance.
    SetCurrentPlayerIndex(PlayerIndexA);
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0u) << "another player index";
    SetCurrentPlayerIndex(PlayerIndexB);
    ProgressLists::Reset();
    State().AdvanceProgressId();
    EXPECT_EQ(State().progressId, 0u) << "no progress list";
    SetCurrentPlayerIndex(PlayerIndexB);
    ProfileRegistry::SetCurrent(nullptr);
    ProgressLists::Reset();
}

// The masks' resets: the unchanged reset keeps the threshold mask, the full one clears all.
TEST_F(UnlockStateTest, TheResetsClearWhatTheySay) {
    // Sets the masks, seen bits and counters to values other than 0 but leaves changed alone,
    // since that mark decides whether ResetIfUnchanged acts at all.
    auto fill = [](UnlockState& s) {
        s.choiceUnlockMask[0] = s.choiceUnlockMask[1] = 1;
        s.presetUnlockMask = s.thresholdUnlockMask = s.optionUnlockMask = s.fixedUnlockMask = 1;
        s.visualUnlockMask = s.groupUnlockMask = 1;
        s.recordUnlockMask[0] = s.recordUnlockMask[1] = 1;
        s.progressId = 0xa1;
        s.spentPoints = 9;
        s.visitedFlag = 1;
        s.recordSeen[1] = s.choiceSeen[1] = 1;
        s.groupSeen = s.visualSeen = s.optionSeen = 1;
    };
    fill(State());
    State().ResetIfUnchanged();
    EXPECT_EQ(State().thresholdUnlockMask, 1u);
    // The option mask survives this reset along with the threshold mask.
    EXPECT_EQ(State().optionUnlockMask, 1u);
    EXPECT_EQ(State().presetUnlockMask, 0u);
    EXPECT_EQ(State().choiceUnlockMask[1], 0u);
    EXPECT_EQ(State().recordUnlockMask[1], 0u);
    EXPECT_EQ(State().groupUnlockMask, 0u);
    // Joined with OR, the fields give 0 only if each one of them is 0.
    EXPECT_EQ(State().recordSeen[1] | State().choiceSeen[1] | State().groupSeen | State().visualSeen |
                  State().optionSeen,
              0u);
    EXPECT_EQ(State().spentPoints, 0u);
    // The reset sets the changed mark itself, so calling it a second time would do nothing.
    EXPECT_EQ(State().changed, 1u);

    fill(State());
    State().changed = 1;
    // Counted from here, because the earlier reset may have marked the profile dirty already.
    const int32_t marks = ProfileStore::Get()->dirtyMarks;
    State().ClearUnlockMasks();
    EXPECT_EQ(State().choiceUnlockMask[0] | State().choiceUnlockMask[1] | State().recordUnlockMask[0] |
                  State().recordUnlockMask[1] | State().visualUnlockMask | State().groupUnlockMask,
              0u);
    EXPECT_EQ(State().presetUnlockMask | State().thresholdUnlockMask | State().optionUnlockMask |
                  State().fixedUnlockMask,
              0u);
    EXPECT_EQ(State().progressId, 0u);
    EXPECT_EQ(State().spentPoints, 0u);
    EXPECT_EQ(State().visitedFlag, 0u);
    EXPECT_EQ(State().changed, 0u);
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, marks + 1);
}

// Each list's unlock test: cost 0, the list's mask bit, or (where the list has them) a grant.
TEST_F(UnlockStateTest, EachListsUnlockTestTakesItsCostItsMaskAndItsGrants) {
    // In these entries the first number is the bit, the one after the name is the cost and the
    // last two are the grants. Only v1 has a cost and no grant, so it is the only visual locked at
    // the start.
    VisualUnlockEntry v0{0, 0x61, "v0", 0, 0, 0, 0, 0, 0};
    VisualUnlockEntry v1{1, 0x62, "v1", 4, 0, 0, 0, 0, 0};
    VisualUnlockEntry v2{2, 0x63, "v2", 4, 0, 0, 0, 1, 0};
    VisualUnlockEntry v3{3, 0x64, "v3", 4, 0, 0, 0x5e, 0, 1};
    const VisualUnlockEntry* visuals[4] = {&v0, &v1, &v2, &v3};
    VisualUnlockList visualList{visuals, 4};
    NameRegistry::Register(kVisualUnlockListKey, &visualList);
    GroupUnlockEntry g0{{"g0", 0xb1}, 0, 0, 0, 0, {}};
    GroupUnlockEntry g1{{"g1", 0xb2}, 1, 3, 0, 0, {}};
    const GroupUnlockEntry* groups[2] = {&g0, &g1};
    GroupUnlockList groupList{groups, 2};
    NameRegistry::Register(kGroupUnlockListKey, &groupList);
    // Each row gives its key, the id of a linked profile record, its cost and its bit. The second
    // row therefore costs 2 and is unlocked by mask 0x2.
    ThresholdUnlockRow rows[2] = {{0xd1, 0x1, 0, 0, 0, {}}, {0xd2, 0x2, 2, 1, 0, {}}};
    ThresholdUnlockList rowList{rows, 2};
    NameRegistry::Register(kThresholdUnlockListKey, &rowList);

    // The answers are taken while the table is being built, before any purchase below changes a
    // mask.
    const struct {
        const char* what;
        bool unlocked;
    } before[] = {
        {"visual of cost 0", State().IsVisualUnlocked(0x61)},
        {"visual of cost 4", State().IsVisualUnlocked(0x62)},
        {"visual granted A", State().IsVisualUnlocked(0x63)},
        {"visual granted B", State().IsVisualUnlocked(0x64)},
        {"group of cost 0", State().IsGroupUnlocked(0xb1)},
        {"group of cost 3", State().IsGroupUnlocked(0xb2)},
        {"row of cost 0", State().IsThresholdRowUnlocked(&rows[0])},
        {"row of cost 2", State().IsThresholdRowUnlocked(&rows[1])},
        {"row key of cost 2", IsRequirementMet(&State(), 7, 0xd2)},
    };
    // Matched to the table above by position, so a row added there needs its value at the same
    // place here.
    const bool expected[] = {true, false, true, true, true, false, true, false, false};
    for (size_t k = 0; k < std::size(before); ++k)
        EXPECT_EQ(before[k].unlocked, expected[k]) << before[k].what;

    // Cost 4 fits into the basic capacity of 5 and sets bit 1. One point is left after it, so the
    // group and row bits below are written by hand instead of being bought.
    EXPECT_TRUE(State().UnlockVisual(0x62));
    EXPECT_TRUE(State().IsVisualUnlocked(0x62));
    EXPECT_EQ(State().visualUnlockMask, 0x2u);
    State().groupUnlockMask = 0x2;
    EXPECT_TRUE(State().IsGroupUnlocked(0xb2));
    State().thresholdUnlockMask = 0x2;
    EXPECT_TRUE(IsRequirementMet(&State(), 7, 0xd2));

    // The selected visual's effect, and the profile's current record among the rows' links.
    EXPECT_FALSE(State().HasSelectedVisualEffect());
    State().selectedVisual = &v0;
    EXPECT_FALSE(State().HasSelectedVisualEffect()) << "an entry without an effect";
    State().selectedVisual = &v3;
    EXPECT_TRUE(State().HasSelectedVisualEffect());
    EXPECT_TRUE(State().IsSelectedVisualEffect(0x5e));
    State().selectedVisual = nullptr;
    PlayerProfileRecord profile{0x2, nullptr, nullptr, 0, nullptr, 0};
    ProfileRegistry::SetCurrent(nullptr);
    EXPECT_FALSE(IsCurrentEntryThresholdListed()) << "no current record";
    ProfileRegistry::SetCurrent(&profile);
    EXPECT_TRUE(IsCurrentEntryThresholdListed());
    // The rows link to the ids 0x1 and 0x2. The current record is matched by its id, so changing
    // that id is enough to lose the match.
    profile.id = 0x3;
    EXPECT_FALSE(IsCurrentEntryThresholdListed());
    // The registry must not keep the address of a local record after the test.
    ProfileRegistry::SetCurrent(nullptr);

    // Seen bits: visuals unseen until every entry's bit is set; a group row by its bit.
    EXPECT_TRUE(State().AnyVisualUnseen());
    // 0xf covers bits 0 to 3, one for each listed visual.
    State().visualSeen = 0xf;
    EXPECT_FALSE(State().AnyVisualUnseen());
    GroupRow row{};
    row.bit = 1;
    EXPECT_FALSE(State().IsGroupRowSeen(&row));
    EXPECT_TRUE(State().MarkGroupSeen(&row));
    EXPECT_TRUE(State().IsGroupRowSeen(&row));
    const int32_t marks = ProfileStore::Get()->dirtyMarks;
    State().MarkThresholdSeen(&rows[1]);
    EXPECT_EQ(ProfileStore::Get()->dirtyMarks, marks + 1);
    State().choiceSeen[0] = State().choiceSeen[1] = 5;
    State().ClearChoiceSeen();
    EXPECT_EQ(State().choiceSeen[0] | State().choiceSeen[1], 0u);
}

// Options and choice records are bought only when affordable; a choice record's bit 128 is
// outside its mask (and reads as unset), and a null record buys nothing.
TEST_F(UnlockStateTest, OptionsAndChoiceRecordsAreBoughtOnlyWhenAffordableAndInsideTheirMask) {
    // The budget is 0, so the capacity is 5 and all of it is spent.
    State().spentPoints = 5;
    EXPECT_FALSE(State().UnlockOption(kOption0)) << "cost 3, nothing left";
    EXPECT_EQ(State().optionUnlockMask, 0u);
    State().spentPoints = 0;
    EXPECT_TRUE(State().UnlockOption(kOption0));
    EXPECT_EQ(State().optionUnlockMask, 1u << 2);

    EXPECT_FALSE(State().UnlockChoiceRecord(nullptr));
    ChoiceRecord dear{0x301, 6, 0, 3, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    // The option took 3 of the 5 points; 2 remain, and the record costs 6.
    EXPECT_FALSE(State().UnlockChoiceRecord(&dear));
    ChoiceRecord edge = dear;
    // A cost of 1 fits into the 2 remaining points, so the purchase gets as far as the mask.
    edge.cost = 1;
    // The first bit past the two words, which end at 127.
    edge.bit = 128;
    const uint32_t presets = State().presetUnlockMask;
    EXPECT_TRUE(State().UnlockChoiceRecord(&edge));
    EXPECT_EQ(State().presetUnlockMask, presets) << "bit 128 writes nothing";
    // Bit 0 is set in the preset mask so that bit 128 misread as bit 0 of that mask would show up
    // as available.
    State().presetUnlockMask = 0x1;
    // Completion is given, so the missing mask bit is the one reason left for the refusal.
    app_->itemValues[PlayerIndexB] = 1;
    EXPECT_FALSE(State().IsChoiceRecordAvailable(&edge)) << "bit 128 is never set";

    // Availability needs completion unless the record opens without it.
    app_->itemValues[PlayerIndexB] = 0;
    // Cost 0 alone does not make a record available: without completion it stays closed until
    // openWithoutCompletion is set.
    ChoiceRecord free{0x302, 0, 0, 4, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_FALSE(State().IsChoiceRecordAvailable(&free));
    free.openWithoutCompletion = 1;
    EXPECT_TRUE(State().IsChoiceRecordAvailable(&free));
}

// Choices by key: the choice record filed under the choice's key, found through table A
// (kind 0) or table B (kind 9); bought when affordable, unlocked by cost 0 or its bit.
TEST_F(UnlockStateTest, ChoicesByKeyAreFoundThroughTheirTableAndBoughtWhenAffordable) {
    ChoiceDefinition inA{"a", 0x7101, 0, kSideParameter0};
    ChoiceDefinition inB{"b", 0x7102, 0, kSideParameter0};
    const ChoiceDefinition* aChoices[1] = {&inA};
    const ChoiceDefinition* bChoices[1] = {&inB};
    ChoiceDefinitionList aList{aChoices, 1};
    ChoiceDefinitionList bList{bChoices, 1};
    ParameterDefinition aParameter{"pa", kSideParameter0, &aList, 0};
    ParameterDefinition bParameter{"pb", 0x3333, &bList, 0};
    const ParameterDefinition* aParameters[1] = {&aParameter};
    const ParameterDefinition* bParameters[1] = {&bParameter};
    TableDefinition a{aParameters, 1};
    TableDefinition b{bParameters, 1};
    NameRegistry::Register(kParameterTableAKey, &a);
    NameRegistry::Register(kParameterTableBKey, &b);
    // The definitions are registered before this call because Init is handed a key, not the
    // definition itself.
    ParameterTable::Init(&ParameterTableA, kParameterTableAKey, &ParameterTableAInstance);
    ParameterTable::Init(&ParameterTableB, kParameterTableBKey, &ParameterTableBInstance);
    ChoiceRow bare[1] = {};
    // No choice record is registered yet, so the row shows the defaults: cost 0 and bit -1 for
    // none.
    ASSERT_EQ(ExportChoiceRows(bare, 1, kSideParameter0), 1);
    EXPECT_EQ(bare[0].cost, 0) << "a choice without a record costs nothing";
    EXPECT_EQ(bare[0].bit, -1);
    // A record belongs to a choice when its id equals the choice's key, here 0x7101 and 0x7102.
    ChoiceRecord recordA{0x7101, 3, 0, 0, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    // Bit 64 is bit 0 of the second word, so a lookup that ignores the word index would confuse it
    // with recordA's bit 0.
    ChoiceRecord recordB{0x7102, 7, 0, 64, 0, 0, kAnyRequiredLevel, 0, 0, 0, 0, 0, 0, 0, 1};
    RecordRegistry::Register(kChoiceRecordType, &recordA);
    RecordRegistry::Register(kChoiceRecordType, &recordB);

    ChoiceRow choiceRows[2] = {};
    ASSERT_EQ(ExportChoiceRows(choiceRows, 2, kSideParameter0), 1);
    EXPECT_EQ(choiceRows[0].cost, 3) << "the cost of the choice's record";
    EXPECT_STREQ(choiceRows[0].text, "3");
    EXPECT_EQ(choiceRows[0].choiceKey, 0x7101u);

    EXPECT_FALSE(IsRequirementMet(&State(), 0, 0x7101));
    // The last argument selects the table, true for B and false for A; a key is not looked for in
    // the other one.
    EXPECT_FALSE(State().IsChoiceUnlocked(0x7101, true)) << "not a choice of table B";
    EXPECT_FALSE(State().UnlockChoice(0x7102, true)) << "cost 7, five to spend";
    EXPECT_FALSE(State().UnlockChoice(0x9999, false));
    EXPECT_TRUE(State().UnlockChoice(0x7101, false));
    EXPECT_EQ(State().choiceUnlockMask[0], 1u);
    EXPECT_EQ(State().spentPoints, 3u);
    EXPECT_TRUE(IsRequirementMet(&State(), 0, 0x7101));
    EXPECT_FALSE(IsRequirementMet(&State(), 9, 0x7102));
    State().choiceUnlockMask[1] = 1;  // bit 64
    EXPECT_TRUE(IsRequirementMet(&State(), 9, 0x7102));
    EXPECT_FALSE(IsRequirementMet(&State(), 9, 0x7101));
    // Bit 64 lives in the second word: the first word's bit 0 does not unlock it.
    State().choiceUnlockMask[1] = 0;
    // The first word still holds bit 0 from the purchase of 0x7101, which makes this a real test
    // of the word index.
    EXPECT_FALSE(State().IsChoiceUnlocked(0x7102, true));
    State().choiceUnlockMask[0] = 0;
    app_->bonusWord = 1;  // budget 50
    // The capacity is 55 with 3 spent, so the cost of 7 that was refused before now fits.
    EXPECT_TRUE(State().UnlockChoiceRecord(&recordB));
    EXPECT_EQ(State().choiceUnlockMask[1], 1u);
    EXPECT_EQ(State().choiceUnlockMask[0], 0u);
    app_->itemValues[PlayerIndexB] = 1;
    EXPECT_TRUE(State().IsChoiceRecordAvailable(&recordB));
    EXPECT_FALSE(State().IsChoiceRecordAvailable(&recordA)) << "bit 0 is not set";
    State().choiceUnlockMask[0] = 1;
    EXPECT_TRUE(State().IsChoiceRecordAvailable(&recordA));
    State().choiceUnlockMask[0] = 0;
    EXPECT_FALSE(State().IsChoiceUnlocked(0x7101, false));
    // The registry holds the record's address, so the new cost takes effect without registering it
    // again.
    recordA.cost = 0;
    EXPECT_TRUE(State().IsChoiceUnlocked(0x7101, false)) << "a choice of cost 0 is never locked";
    // The tables are global while their definitions are locals of this test, so they are released
    // before it returns.
    ParameterTable::Release(&ParameterTableA);
    ParameterTable::Release(&ParameterTableB);
}

}  // namespace
