/*
 * Checks three independent pieces: a milestone service that judges statistics against a table of
 * records, a swapper that changes what targets show as conditions come and go, and bindings that
 * call a function on an entity named by script id. Milestone tests push a value through
 * OnStatistic and read the outcome from reward messages, the global queue, the progress and script
 * calls. The service and the swapper find their tables in the name registry, so fixtures file them
 * there and take them out again. Session flags, the player character and the queue are global, so
 * changes to them are undone to keep tests independent.
 */
#include "entities/types/milestone_service.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/log_channel.h"
#include "engine/platform/milestone_progress.h"
#include "engine/platform/session.h"
#include "engine/script/script_harness.h"
#include "engine/world/keyed_holder.h"
#include "engine/world/messages.h"
#include "engine/world/swap_targets.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

namespace {

using ScriptHarness::Call;

constexpr uint64_t kStat = 0x57a7;

TEST(MilestoneRules, EachKindOfRecordIsReachedByItsOwnRule) {
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t threshold;
        // How many times the milestone was reached before this value arrived.
        int32_t n;
        int32_t value;
        bool reached;
    };
    using R = MilestoneRecord;
    // A repeating at-or-above record asks for threshold * (n + 1): with 10 and n = 1 that is 20,
    // so 19 fails. Repeating alone accepts a multiple of the threshold whatever n is, so 15 passes
    // for 5 even with n = 7. A record with no flags fires on each exact match; kOnceOnly stops it
    // after the first.
    const Case cases[] = {
        {"repeating at-or-above, once reached: 19", R::kRepeating | R::kAtOrAbove, 10, 1, 19, false},
        {"repeating at-or-above, once reached: 20", R::kRepeating | R::kAtOrAbove, 10, 1, 20, true},
        {"at-or-above, not yet reached", R::kAtOrAbove, 10, 0, 15, true},
        {"at-or-above, reached before", R::kAtOrAbove, 10, 1, 15, false},
        {"repeating multiple 5", R::kRepeating, 5, 3, 5, true},
        {"repeating multiple 10", R::kRepeating, 5, 0, 10, true},
        {"repeating multiple 15", R::kRepeating, 5, 7, 15, true},
        {"repeating 12", R::kRepeating, 5, 0, 12, false},
        {"once-only exact, reached before", R::kOnceOnly, 7, 1, 7, false},
        {"once-only exact, first time", R::kOnceOnly, 7, 0, 7, true},
        {"exact, reached before", 0, 7, 1, 7, true},
        {"exact, other value", 0, 7, 0, 8, false},
    };
    for (const Case& c : cases) {
        const MilestoneRecord record{1, kStat, c.threshold, c.flags, -1, 0};
        // The call takes the value before n, the reverse of their order in Case.
        EXPECT_EQ(MilestoneService::IsReached(record, c.value, c.n), c.reached) << c.what;
    }
}

// Counts the reward messages but keeps only the latest id.
struct Heard {
    int32_t rewards = 0;
    uint64_t rewardId = 0;
    static void Listen(void* context, NamedMessage* message) {
        auto* heard = static_cast<Heard*>(context);
        ++heard->rewards;
        EventArg::GetInt(message->Arg(0), &heard->rewardId, 0);
    }
};

// At file scope because the hook is a plain function that gets no context pointer of the
// fixture's.
int32_t g_items = 0;
int32_t CountItems(const WorldEntity*) {
    return g_items;
}

class MilestoneTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        MilestoneProgress::Reset();
        ResetMilestoneCounts();
        records_[0] = MilestoneRecord{
            0xa1, kStat, 10, MilestoneRecord::kInSessionModes | MilestoneRecord::kAtOrAbove, -1, 0x17e3};
        // Watches the same statistic as the first record, but its threshold of 0 keeps it from
        // ever being reached.
        records_[1] = MilestoneRecord{0xa2, kStat, 0, MilestoneRecord::kInSessionModes, -1, 0};
        // Watches another statistic, so values sent for kStat leave it alone.
        records_[2] = MilestoneRecord{0xa3, 0x999, 1, MilestoneRecord::kInSessionModes, -1, 0};
        // The table only points at records_, and the registry only at table_, so both are members
        // that last until TearDown has unregistered them.
        table_ = MilestoneTable{3, records_};
        NameRegistry::Register(MilestoneService::kTableKey, &table_);
        // The session player names its character by handle. Making the same character the player
        // character is what lets the service treat this player as the local one.
        player_.entity = character_.GetHandle();
        SetPlayerCharacter(&character_);
        RegisterMilestoneHooks(MilestoneHooks{&CountItems, nullptr, nullptr});
        g_items = 0;
        RegisterNamedMessageListener(MilestoneService::kRewardMessage, &Heard::Listen, &heard_);
        // Without this flag the service ignores statistics altogether.
        NetworkSessionFlag = 1;
        // Done last so that queue sizes in the tests count only their own posts.
        GetGlobalMessageQueue()->Clear();
    }
    void TearDown() override {
        NetworkSessionFlag = 0;
        UnregisterNamedMessageListener(MilestoneService::kRewardMessage, &Heard::Listen, &heard_);
        NameRegistry::Unregister(MilestoneService::kTableKey);
        GetGlobalMessageQueue()->Clear();
        SetPlayerCharacter(nullptr);
        MilestoneProgress::Reset();
        ResetWorldState();
    }

    MilestoneRecord records_[3];
    MilestoneTable table_{};
    WorldEntity character_;
    SessionPlayer player_;
    Heard heard_;
};

TEST_F(MilestoneTest, AReachedMilestoneIsRewardedRecordedListedAndPosted) {
    MilestoneService* service = GetMilestoneService();
    // 12 is at or above the threshold of 10 and the milestone was not reached before, so it counts
    // once.
    service->OnStatistic(kStat, 12, &player_, true);
    EXPECT_EQ(service->TimesReached(0xa1, &player_), 1);
    EXPECT_EQ(heard_.rewards, 1);
    EXPECT_EQ(heard_.rewardId, 0x17e3u);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the reach is posted";
    // The three script calls read the list of reached milestones: its length, then the id and the
    // value of entry 0. The value is the 12 that was reported, not the threshold.
    EXPECT_EQ(Call(0xdb597bf48177ed62, {}).result, 1u);
    EXPECT_EQ(Call(0x80814fd433726ac2, {0}).result, 0xa1u);
    EXPECT_EQ(Call(0xd3dc14d06a7e11be, {0}).result, 12u);

    // Reached once, at-or-above without repeating: never again.
    service->OnStatistic(kStat, 30, &player_, true);
    EXPECT_EQ(service->TimesReached(0xa1, &player_), 1);
    EXPECT_EQ(service->TimesReached(0xa2, &player_), 0) << "threshold 0 never applies";
}

TEST_F(MilestoneTest, TwelveItemsGetNoRewardButTheMilestoneStillCounts) {
    // At this item count only the reward is withheld; the reach is still recorded and posted.
    g_items = 12;
    GetMilestoneService()->OnStatistic(kStat, 10, &player_, false);
    EXPECT_EQ(heard_.rewards, 0);
    EXPECT_EQ(GetMilestoneService()->TimesReached(0xa1, &player_), 1);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u);
    EXPECT_EQ(GetMilestoneCounts().reached, 1);
}

TEST_F(MilestoneTest, NothingHappensOutsideAReadyNetworkedSessionOrWhileBlocked) {
    MilestoneService* service = GetMilestoneService();
    // Each step breaks one condition and restores it before the next, so a value of 10, which
    // would otherwise reach the milestone, is stopped by that condition alone. Value 0 and a null
    // player are tried in the same way. One check at the end covers all six calls.
    NetworkSessionFlag = 0;
    service->OnStatistic(kStat, 10, &player_, true);
    NetworkSessionFlag = 1;
    MilestoneBlockFlag = 1;
    service->OnStatistic(kStat, 10, &player_, true);
    MilestoneBlockFlag = 0;
    Session::SetReady(false);
    service->OnStatistic(kStat, 10, &player_, true);
    Session::SetReady(true);
    service->OnStatistic(kStat, 0, &player_, true);
    service->OnStatistic(kStat, 10, nullptr, true);
    const int32_t mode = GetSessionMode();
    SetSessionMode(7);
    service->OnStatistic(kStat, 10, &player_, true);
    SetSessionMode(mode);
    EXPECT_EQ(GetMilestoneCounts().reached, 0);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 0u);
}

TEST_F(MilestoneTest, TheLocalPlayersHolderIsRefreshedAndAReachSwitchesTheLogChannelOnThenOff) {
    LogChannel::ResetForTests();
    // Local to the test, so the player character is cleared at the end before the holder is
    // destroyed.
    KeyedHolder holder;
    player_.entity = holder.GetHandle();
    SetPlayerCharacter(&holder);
    MilestoneService* service = GetMilestoneService();
    // 3 is under the threshold, which separates the refresh from the reach.
    service->OnStatistic(kStat, 3, &player_, false);
    EXPECT_EQ(holder.refreshCount, 1) << "refreshed even when nothing is reached";
    EXPECT_EQ(LogChannel::ToggleCount(24), 0);

    service->OnStatistic(kStat, 10, &player_, false);
    EXPECT_EQ(holder.refreshCount, 2);
    // One reach makes two toggles, so the channel ends up off and only the count shows that it was
    // on.
    EXPECT_EQ(LogChannel::ToggleCount(24), 2);
    EXPECT_FALSE(LogChannel::IsOn(24)) << "on, then off";

    Session::SetLocal(false);
    service->OnStatistic(kStat, 3, &player_, false);
    Session::SetLocal(true);
    // The session is local again, but player_ still names the holder while the player character is
    // now another entity, so the second condition is tested by itself.
    SetPlayerCharacter(&character_);
    service->OnStatistic(kStat, 3, &player_, false);
    EXPECT_EQ(holder.refreshCount, 2) << "not the local side, or not the local player";
    SetPlayerCharacter(nullptr);
    LogChannel::ResetForTests();
}

TEST_F(MilestoneTest, TheTableQueriesFindByIndexIdAndStatistic) {
    const MilestoneService* service = GetMilestoneService();
    EXPECT_EQ(service->Count(), 3);
    EXPECT_EQ(service->RecordAt(2), &records_[2]);
    EXPECT_EQ(service->RecordAt(3), nullptr) << "index = count";
    EXPECT_EQ(service->RecordAt(-1), nullptr);
    EXPECT_EQ(service->IndexOf(0xa2), 1);
    EXPECT_EQ(service->IndexOf(0xbad), -1);
    EXPECT_EQ(service->RecordById(0xa3), &records_[2]);
    // All three records carry statistic index -1; the first match wins.
    EXPECT_EQ(service->RecordByStatisticIndex(-1), &records_[0]);
    // The table is looked up at each query and not kept, so the count drops to 0 as soon as it is
    // unregistered.
    NameRegistry::Unregister(MilestoneService::kTableKey);
    EXPECT_EQ(service->Count(), 0);
}

TEST_F(MilestoneTest, APlayersStatisticIsReadFromItsSessionRecordOnlyOnceTheRecordIsReady) {
    const MilestoneService* service = GetMilestoneService();
    SessionPlayerTable* players = GetSessionPlayerTable();
    SessionPlayerTable::Clear(players);
    SessionPlayer other;
    // The order of adding sets the index: other is player 0 and player_ is player 1.
    SessionPlayerTable::Add(players, &other);
    SessionPlayerTable::Add(players, &player_);
    player_.statistics[4] = 77;
    // A copy, so changing the statistic index leaves the fixture's table as it was.
    MilestoneRecord record = records_[0];
    record.statisticIndex = 4;
    EXPECT_EQ(service->PlayerStatistic(&record, 1, 0), 0) << "the record is not ready";
    player_.recordState = SessionPlayer::kRecordReady;
    EXPECT_EQ(service->PlayerStatistic(&record, 1, 0), 77);
    // Player 0 has not been made ready yet, and player 1's value must not leak through.
    EXPECT_EQ(service->PlayerStatistic(&record, 0, 0), 0) << "another player's record";
    other.recordState = SessionPlayer::kRecordReady;
    other.statistics[4] = 5;
    other.statistics[0] = 9;
    EXPECT_EQ(service->PlayerStatistic(&record, 0, 0), 5) << "the first player's own";
    // Index 0 is valid; only negative values mean that the record has no statistic.
    record.statisticIndex = 0;
    EXPECT_EQ(service->PlayerStatistic(&record, 0, 0), 9) << "statistic 0 is a statistic";
    record.statisticIndex = 4;
    EXPECT_EQ(service->PlayerStatistic(nullptr, 1, 0), 0);
    EXPECT_EQ(service->PlayerStatistic(&record, 2, 0), 0) << "no player at the index";
    EXPECT_EQ(service->PlayerStatistic(&record, -1, 0), 0);
    record.statisticIndex = -1;
    EXPECT_EQ(service->PlayerStatistic(&record, 1, 0), 0) << "no statistic";
    // One past the last valid index.
    record.statisticIndex = SessionPlayer::kStatisticCount;
    EXPECT_EQ(service->PlayerStatistic(&record, 1, 0), 0) << "past the record's statistics";
    // The table holds a pointer to other, which is about to go out of scope.
    SessionPlayerTable::Clear(players);
}

TEST_F(MilestoneTest, AListIndexOutsideTheListIsReportedAndAnswersZero) {
    // Nothing has been reached in this test, so the list is empty and even index 0 is outside it.
    // The cast turns -1 into the largest 64-bit value, as a script would pass it.
    for (const uint64_t index : {uint64_t{0}, static_cast<uint64_t>(-1)}) {
        const ScriptCallRecord id = Call(0x80814fd433726ac2, {index});
        EXPECT_EQ(id.result, 0u);
        EXPECT_EQ(id.reports.size(), 1u);
        EXPECT_EQ(id.closes, 1);
        const ScriptCallRecord value = Call(0xd3dc14d06a7e11be, {index});
        EXPECT_EQ(value.result, 0u);
        EXPECT_EQ(value.reports.size(), 1u);
    }
}

class SwapperTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetMilestoneCounts();
        target_.id = 0x7a;
        sub_.id = 0x7b;
        // sub_ is not added to SwapTargets itself, so a swap can reach it only through its parent.
        target_.subObjects.push_back(&sub_);
        SwapTargets::Add(&target_);
        PlayerStateSwapper::Init(&swapper_);
    }
    void TearDown() override {
        // Filing null takes out the pointer to table_, which dies with the fixture.
        NameRegistry::RegisterInGroup(PlayerStateSwapper::kTableGroup, PlayerStateSwapper::kTableKey,
                                      nullptr);
        SwapTargets::Reset();
        SwapOverride = 0;
        SetPlayerCharacter(nullptr);
        ResetWorldState();
    }
    // Kept out of SetUp so that a test can begin with the table absent.
    void FileTable() {
        NameRegistry::RegisterInGroup(PlayerStateSwapper::kTableGroup, PlayerStateSwapper::kTableKey,
                                      &table_);
    }

    SwapEntry swaps_[1] = {{0x1, 0x2, 0x3}};
    // No target with id 0xdead is registered, so a swap over both entries has to pass over the
    // second.
    SwapTargetEntry targets_[2] = {{0x7a, 1, swaps_}, {0xdead, 1, swaps_}};
    // Each group gives a condition number, a target count and the targets. Condition 0 covers both
    // entries, condition 2 only the first.
    SwapGroup groups_[2] = {{0, 2, targets_}, {2, 1, targets_}};
    SwapTable table_{2, groups_};
    SwapTarget target_;
    SwapTarget sub_;
    PlayerStateSwapper swapper_{};
    WorldEntity player_;
};

TEST_F(SwapperTest, AConditionSwapsForwardWhileItHoldsAndBackWhenItEnds) {
    FileTable();
    SetPlayerCharacter(&player_);
    SwapOverride = 1;
    // Condition 0 changes first; condition 2 (the player exists) waits for the next call.
    PlayerStateSwapper::Update(&swapper_);
    EXPECT_EQ(swapper_.state[0], 1);
    // Both conditions hold already, but one Update carries out a single change, so the second
    // needs another call.
    EXPECT_EQ(swapper_.state[2], 0);
    EXPECT_EQ(SwapTarget::Shown(&target_, 0x1), 0x2u);
    EXPECT_EQ(SwapTarget::Shown(&sub_, 0x1), 0x2u) << "sub-objects take the same swap";
    PlayerStateSwapper::Update(&swapper_);
    EXPECT_EQ(swapper_.state[2], 1);
    // One swap for each of the two conditions, although both lead to the same shown value.
    EXPECT_EQ(target_.swaps, 2);

    SwapOverride = 0;
    PlayerStateSwapper::Update(&swapper_);
    // The reverse swap looks up 0x2 and shows 0x1, the mirror of the forward one.
    EXPECT_EQ(SwapTarget::Shown(&target_, 0x2), 0x1u) << "back again";
    EXPECT_FALSE(PlayerStateSwapper::Poll(&swapper_)) << "nothing changed, nothing pending";
}

TEST_F(SwapperTest, WithoutTheTableTheChangeStaysPendingUntilItAppears) {
    SetPlayerCharacter(&player_);
    PlayerStateSwapper::Update(&swapper_);
    // The condition has changed but there is no table to act on, so the change is remembered
    // instead of lost.
    EXPECT_EQ(swapper_.pending[2], 1);
    EXPECT_EQ(target_.swaps, 0);
    FileTable();
    // The condition is the same as before; it is the pending flag that makes this call do the swap
    // and then clear it.
    PlayerStateSwapper::Update(&swapper_);
    EXPECT_EQ(swapper_.pending[2], 0);
    EXPECT_EQ(SwapTarget::Shown(&target_, 0x1), 0x2u);

    EXPECT_TRUE(PlayerStateSwapper::Set(&swapper_, 1, true));
    // Set answers whether there is work to do: true for a new value, and still true for an
    // unchanged one whose swap is pending. Condition 0 below is already false with nothing
    // pending, so it answers false.
    EXPECT_TRUE(PlayerStateSwapper::Set(&swapper_, 1, true)) << "same value: the pending flag";
    EXPECT_FALSE(PlayerStateSwapper::Set(&swapper_, 0, false));
}

float Half(WorldEntity* entity) {
    return static_cast<float>(entity->scriptId) / 2.0f;
}

TEST(EntityBindings, CallTheStoredFunctionWithTheNamedEntityOrReport) {
    ResetWorldState();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, Transform{});
    SpawnParams::Init(&params);
    params.parameters.scriptId = 0x42;
    WorldEntity* entity = SpawnEntity(&params);
    ASSERT_NE(entity, nullptr);
    const EntityFloatBinding half{&Half, "Half"};
    // Starts non-zero so that the 0 checked after the failed calls must have been written by them.
    uint64_t out = 7;
    const uint64_t id[] = {0x42};
    EXPECT_TRUE(CallEntityBinding(&half, id, 1, &out));
    float result = 0.0f;
    // The float comes back as raw bits in the low half of the 64-bit result, so it is narrowed and
    // copied; a numeric conversion would give a different value.
    const uint32_t bits = static_cast<uint32_t>(out);
    std::memcpy(&result, &bits, sizeof result);
    // 0x42 is 66, and half of that is 33.
    EXPECT_FLOAT_EQ(result, 33.0f);
    // An argument count of 0 means that no entity is named, even though the array holds a valid
    // id.
    EXPECT_FALSE(CallEntityBinding(&half, id, 0, &out));
    const uint64_t none[] = {0x9999};
    EXPECT_FALSE(CallEntityBinding(&half, none, 1, &out));
    EXPECT_EQ(out, 0u);
    Entity::Destroy(entity);
    ResetWorldState();
}

}  // namespace
