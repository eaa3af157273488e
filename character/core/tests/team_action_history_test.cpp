/*
 * Exercises a static table that keeps recent actions per team, newest in row 0. Tests insert rows
 * with a time, an actor id, a value and a team, then read them back through the windowed count,
 * single cells or the log. Because the table outlives a test, both fixtures reset it before and
 * after. The first fixture covers the table by itself, including teams outside its range and two
 * writing threads. The second adds a world, since logging depends on a team having a live member.
 */
#include "character/core/team_action_history.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "world/tests/world_fixture.h"

namespace {

// Times are fixed point here, with 32 fractional bits: one unit is 1 << 32, and subtracting 1
// gives the smallest step below a whole number of units.
constexpr GameTime kUnit = GameTime{1} << 32;

class TeamActionHistoryTest : public testing::Test {
protected:
    void SetUp() override { TeamActionHistory::Reset(); }
    void TearDown() override { TeamActionHistory::Reset(); }
};

// The rows stand at times 97, 96 (flagged), 95 and 10, newest first. At time 100 with a window of
// 5, 97 counts, 96 is passed over, 95 is exactly 5 old and counts, and 10 stops the walk, giving
// 2.
TEST_F(TeamActionHistoryTest, CountsUnflaggedRecentRowsUpToTheFirstOldRow) {
    const uint8_t team = 2;
    TeamActionHistory::Insert(10 * kUnit, 1, 0, team);  // old: ends the count
    TeamActionHistory::Insert(95 * kUnit, 2, 0, team);
    TeamActionHistory::Insert(96 * kUnit, 3, 0, team);
    // The flag goes on whichever row is newest at the moment of the call, so this must stand
    // between the inserts at 96 and 97.
    TeamActionHistory::FlagNewest(team);
    TeamActionHistory::Insert(97 * kUnit, 4, 0, team);
    EXPECT_EQ(TeamActionHistory::CountRecent(team, 100 * kUnit, 5 * kUnit), 2)
        << "the flagged row is skipped";
    EXPECT_EQ(TeamActionHistory::CountRecent(team, 100 * kUnit, 4 * kUnit), 1) << "the row 5 s old ends it";
    EXPECT_EQ(TeamActionHistory::CountRecent(team, 100 * kUnit, 3 * kUnit), 1) << "exactly the window: in";
    // The newest row is exactly 3 units old, so a window one tick shorter already excludes it.
    EXPECT_EQ(TeamActionHistory::CountRecent(team, 100 * kUnit, 3 * kUnit - 1), 0);
    // The window is wide enough for all of team 2's rows, so a zero can only mean that team 3 has
    // none of its own.
    EXPECT_EQ(TeamActionHistory::CountRecent(team + 1, 100 * kUnit, 1000 * kUnit), 0) << "teams apart";
}

TEST_F(TeamActionHistoryTest, TwentyRecentRowsCountTwentyAndTheOldestIsDropped) {
    const uint8_t team = 14;
    // Ids run from 100 to 120 at times 0 to 20, one insert more than the table holds, so id 100 is
    // pushed out.
    for (int32_t i = 0; i < 21; ++i) TeamActionHistory::Insert(i * kUnit, 100 + i, i, team);
    EXPECT_EQ(TeamActionHistory::CountRecent(team, 20 * kUnit, 1000 * kUnit), 20);
    EXPECT_EQ(TeamActionHistory::GetCell(0, team).actorId, 120u);
    EXPECT_EQ(TeamActionHistory::GetCell(19, team).actorId, 101u) << "the first insert fell off row 19";
    EXPECT_EQ(TeamActionHistory::GetCell(0, team).flag, 0);
    TeamActionHistory::Reset();
    // An empty cell holds value -1 rather than 0, because 0 is a value that an insert can store.
    const TeamActionCell cell = TeamActionHistory::GetCell(5, team);
    EXPECT_EQ(cell.time, kNeverTime);
    EXPECT_EQ(cell.actorId, 0u);
    EXPECT_EQ(cell.value, -1);
}

TEST_F(TeamActionHistoryTest, ATeamOutsideTheTableKeepsNoHistory) {
    // 15 is the first index past the table and 255 is the largest a uint8_t can hold.
    for (const uint8_t team : {uint8_t{15}, uint8_t{255}}) {
        TeamActionHistory::Insert(kUnit, 7, 3, team);
        TeamActionHistory::FlagNewest(team);
        EXPECT_EQ(TeamActionHistory::CountRecent(team, kUnit, 100 * kUnit), 0);
        EXPECT_EQ(TeamActionHistory::GetCell(0, team).actorId, 0u);
    }
    // Looks at the newest row of each real team, where an insert for a bad index would show as a
    // nonzero id.
    for (uint8_t team = 0; team < TeamActionHistory::kTeamCount; ++team)
        EXPECT_EQ(TeamActionHistory::GetCell(0, team).actorId, 0u)
            << "nothing spilled into team " << int(team);
}

TEST_F(TeamActionHistoryTest, ATeamOutsideTheTableReadsNothingOfTheTeamsBesideIt) {
    // Team 15 would sit where team 0's next row is: fill team 0 so a stray read finds it.
    for (int32_t i = 0; i < TeamActionHistory::kRowCount; ++i) TeamActionHistory::Insert(kUnit, 50 + i, 1, 0);
    // Team 0's rows all have age zero and nonzero ids, so reading any of them by mistake would
    // make the count or the id nonzero.
    EXPECT_EQ(TeamActionHistory::CountRecent(15, kUnit, 100 * kUnit), 0);
    EXPECT_EQ(TeamActionHistory::GetCell(0, 15).actorId, 0u);
    TeamActionHistory::FlagNewest(15);
    for (int32_t row = 0; row < TeamActionHistory::kRowCount; ++row)
        EXPECT_EQ(TeamActionHistory::GetCell(row, 0).flag, 0) << row;
}

TEST_F(TeamActionHistoryTest, WithoutAWorldNoTeamIsPresentOrLogged) {
    // Gives team 2 a recent row, so the silence below comes from the team being absent and not
    // from an empty history.
    TeamActionHistory::Insert(kUnit, 7, 3, 2);
    ScopedLogCapture capture;
    EXPECT_FALSE(TeamActionHistory::IsTeamPresent(2));
    TeamActionHistory::Log(true, 2, kUnit, 100 * kUnit, 1);
    EXPECT_TRUE(capture.Lines().empty());
}

// Two jobs acting for one team at once: every row stays a whole cell one of them wrote.
TEST_F(TeamActionHistoryTest, TwoThreadsKeepEveryRowWhole) {
    const uint8_t team = 4;
    constexpr int32_t kInserts = 5000;
    // Time and value are both derived from the id, so a row mixed from two writers breaks the
    // equalities checked at the end. The id ranges, 1 to 5000 and 1000000 to 1004999, do not
    // overlap and leave out 0, which marks an empty row.
    auto act = [&](uint64_t firstId) {
        for (int32_t i = 0; i < kInserts; ++i) {
            const uint64_t id = firstId + static_cast<uint64_t>(i);
            TeamActionHistory::Insert(static_cast<GameTime>(id) * kUnit, id, static_cast<int32_t>(id), team);
            (void)TeamActionHistory::CountRecent(team, static_cast<GameTime>(id) * kUnit, 10 * kUnit);
        }
    };
    std::thread a(act, 1);
    std::thread b(act, 1000000);
    // Both writers must have finished before the rows are read one by one, or a row could shift
    // between two reads.
    a.join();
    b.join();
    for (int32_t row = 0; row < TeamActionHistory::kRowCount; ++row) {
        const TeamActionCell cell = TeamActionHistory::GetCell(row, team);
        EXPECT_NE(cell.actorId, 0u);
        EXPECT_EQ(cell.time, static_cast<GameTime>(cell.actorId) * kUnit) << "row " << row;
        EXPECT_EQ(cell.value, static_cast<int32_t>(cell.actorId)) << "row " << row;
    }
}

// The log speaks only for a team with a live member in the world.
class TeamHistoryLog : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Comes after the base setup, which provides the manager that presence checks look up.
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        TeamActionHistory::Reset();
    }
    void TearDown() override {
        TeamActionHistory::Reset();
        // Takes the manager out of the locator before the base fixture tears the world down.
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }
};

TEST_F(TeamHistoryLog, OnlyATeamWithALiveMemberIsLoggedAndRowsNamingAnActorAreListed) {
    Character* member = EnterAt<Character>(0.0f);
    member->team = 3;
    Settle();
    EXPECT_TRUE(TeamActionHistory::IsTeamPresent(3));
    EXPECT_FALSE(TeamActionHistory::IsTeamPresent(4));

    TeamActionHistory::Insert(99 * kUnit, 42, 7, 3);
    // Team 4 gets a row as well, so its missing log output is due to having no live member.
    TeamActionHistory::Insert(99 * kUnit, 43, 8, 4);
    ScopedLogCapture capture;
    TeamActionHistory::Log(true, 4, 100 * kUnit, 5 * kUnit, 1);
    EXPECT_TRUE(capture.Lines().empty()) << "no member of team 4 is alive";
    // The row is 1 unit old within a window of 5, so the count is 1, which meets the limit of 1
    // passed last.
    TeamActionHistory::Log(true, 3, 100 * kUnit, 5 * kUnit, 1);
    const std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u) << "the header and the one row that names an actor";
    EXPECT_NE(lines[0].text.find("team 3, 1 recent"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("limit reached"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("value 7"), std::string::npos) << lines[1].text;
    // The capture keeps accumulating, so this adds a third line to the two above. With a limit of
    // 2, a count of 1 no longer reaches it.
    TeamActionHistory::Log(false, 3, 100 * kUnit, 5 * kUnit, 2);
    ASSERT_EQ(capture.Lines().size(), 3u) << "without the rows, the header alone";
    EXPECT_EQ(capture.Lines()[2].text.find("limit reached"), std::string::npos);
}

}  // namespace
