/*
 * Drives a status on a clock that the tests set by hand: a report is adopted, stays active until a
 * stamp acknowledges it, and kept reports can be searched by age. The fixture links the status to
 * a character, whose clock gives it the time and whose team shares the acknowledgements that are
 * broadcast. Those go into a shared table, so it is emptied before and after each of the fixture's
 * tests. The timer test at the end goes by the shared entity clock instead and puts its time back.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "gameplay/trails/owner_table.h"
#include "navigation/timed_status.h"

namespace {

// GameTime holds whole units above its low 32 bits, so one unit is 2^32 ticks.
constexpr GameTime Units(int64_t n) {
    return n << 32;
}

// Far enough from zero that the stamps taken back from it, down to 5001 units, stay positive; a
// stamp of 0 would count as unset.
constexpr GameTime kNow = Units(10000);

// A status linked to a character of team 3 on a manual clock.
class TimedStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        OwnerTable::ResetAll(GetOwnerTable());
        owner_.clock = &clock_;
        owner_.team = 3;
        // Init also drops the link, so the handle has to be set after it.
        TimedStatus::Init(&status_);
        status_.linked = owner_.GetHandle();
    }
    void TearDown() override { OwnerTable::ResetAll(GetOwnerTable()); }
    // Adopts a fresh record that has only a kind and a stamp, with no location set.
    void Report(uint8_t kind, GameTime stamp) {
        TimedStatusRecord record;
        record.kind = kind;
        record.stamp = stamp;
        TimedStatus::Adopt(&status_, record);
    }

    // Declared before the owner and so destroyed after it, since the owner keeps a pointer to this
    // clock.
    EntityClock clock_{0, kNow, 0};
    Character owner_;
    TimedStatus status_;
};

TEST_F(TimedStatusTest, AReportIsActiveUntilAcknowledgedAndASightingFor3000UnitsWhatever) {
    EXPECT_FALSE(TimedStatus::IsActive(&status_)) << "no report";
    // A report is active when its stamp is later than the floor: 5000 units back beats a floor
    // 5001 back but not one 5000 back. Kind 255, a sighting, is active below an age of 3000 units
    // whatever the floor. From 3000 on the floor decides again, so the last row, with nothing
    // acknowledged, is still active.
    struct Case {
        const char* name;
        uint8_t kind;
        GameTime stamp;
        GameTime floor;
        bool active;
    } cases[] = {
        {"a report after the floor", 1, kNow - Units(5000), kNow - Units(5001), true},
        {"a report at the floor", 1, kNow - Units(5000), kNow - Units(5000), false},
        {"a sighting 2999 units old under a later floor", 255, kNow - Units(2999), kNow, true},
        {"a sighting 3000 units old under a later floor", 255, kNow - Units(3000), kNow, false},
        {"a sighting 3000 units old, nothing acknowledged", 255, kNow - Units(3000), kNeverTime, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report(c.kind, c.stamp);
        status_.floorStamp = c.floor;
        EXPECT_EQ(TimedStatus::IsActive(&status_), c.active);
    }
}

TEST_F(TimedStatusTest, AStampAcknowledgesForTheTeamWhenBroadcastAndNeverLowersTheFloor) {
    Report(1, kNow - Units(10));
    // The floor moves to 20 units back, which is older than the report at 10 back, so the report
    // stays active.
    TimedStatus::Stamp(&status_, kNow - Units(20), false);
    EXPECT_TRUE(TimedStatus::IsActive(&status_));
    TimedStatus::Stamp(&status_, kNow - Units(30), false);
    EXPECT_EQ(status_.floorStamp, kNow - Units(20)) << "an older stamp changes nothing";

    TimedStatus other;
    TimedStatus::Init(&other);
    Character mate;
    mate.clock = &clock_;
    mate.team = 3;
    other.linked = mate.GetHandle();
    // This status is never stamped itself, so only what is broadcast to team 3 can end its report.
    other.current.stamp = kNow - Units(10);
    EXPECT_TRUE(TimedStatus::IsActive(&other));
    // A stamp 5 units back is later than both reports at 10 back. It ends the first through the
    // status's own floor and the mate's through the team.
    TimedStatus::Stamp(&status_, kNow - Units(5), true);
    EXPECT_FALSE(TimedStatus::IsActive(&other)) << "the team's threshold covers the mate's report";
    EXPECT_FALSE(TimedStatus::IsActive(&status_));
}

TEST_F(TimedStatusTest, ExtendingRunsTheEndFromNowOrFromTheEndAlreadySet) {
    TimedStatus::Extend(&status_, Units(100));
    EXPECT_EQ(status_.endTime, kNow + Units(100));
    EXPECT_EQ(status_.extendedSince, kNow);
    // Halfway through the first 100 units. The second 100 are added to the end already set, giving
    // 200 after kNow; counted from the present it would be 150.
    clock_.now += Units(50);
    TimedStatus::Extend(&status_, Units(100));
    EXPECT_EQ(status_.endTime, kNow + Units(200)) << "still running: added to its end";
    // The start stays where the first call put it as long as the extension has not run out.
    EXPECT_EQ(status_.extendedSince, kNow);

    GameTime duration = 0;
    EXPECT_EQ(*TimedStatus::GetDuration(&status_, &duration), kFarFuture) << "no settings: unlimited";
    TimedStatusSettings settings{};
    settings.duration = 12.5f;
    status_.settings = &settings;
    EXPECT_EQ(*TimedStatus::GetDuration(&status_, &duration), SecondsToTime(12.5));
    // A duration of 0 means no limit, not an end at once.
    settings.duration = 0.0f;
    EXPECT_EQ(*TimedStatus::GetDuration(&status_, &duration), kFarFuture);
}

TEST_F(TimedStatusTest, TheCandidateIsTheFirstKeptReportLaterThanTheStampWithinTheAgeLimit) {
    TimedStatusSettings settings{};
    settings.maxAgeSeconds = 100.0f;
    status_.settings = &settings;
    status_.history[0].stamp = kNow - Units(10);
    status_.history[0].kind = 1;
    status_.history[1].stamp = 0;  // unset: skipped
    status_.history[2].stamp = kNow - Units(50);
    status_.history[2].kind = 2;
    status_.history[3].stamp = kNow - Units(150);  // too old: the walk stops
    status_.history[4].stamp = kNow - Units(5);
    TimedStatusRecord found;
    ASSERT_TRUE(TimedStatus::FindFirstSince(&status_, kNow - Units(60), &found));
    EXPECT_EQ(found.kind, 1);
    // Entry 0 is exactly 10 units back, so it is not later than the stamp. Entry 1 is unset, entry
    // 2 is older, and entry 3, at 150, ends the walk; entry 4 would match but is not reached.
    EXPECT_FALSE(TimedStatus::FindFirstSince(&status_, kNow - Units(10), &found))
        << "the walk stops at the report past the age limit, before the newer one behind it";
    // A search from 0 finds nothing, although entry 0 is later than 0 and within the age limit.
    EXPECT_FALSE(TimedStatus::FindFirstSince(&status_, 0, &found)) << "a stamp not later than zero";
}

// Init forgets what a report and a search left; dropping the report keeps the status linked
// but without a place; a stamp broadcast for a status whose entity is gone only raises its floor.
TEST_F(TimedStatusTest, InitAndResetForgetTheReportAndItsPlace) {
    TimedStatusRecord record;
    record.stamp = kNow - Units(5);
    record.location = LocationRef::At(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    TimedStatus::Adopt(&status_, record);
    // Adopt sets both flags: Init leaves them at 0, and SetUp fills in only the handle.
    EXPECT_EQ(status_.flags, TimedStatus::kLinked | TimedStatus::kHasLocation);
    TimedStatus::ResetCurrent(&status_);
    EXPECT_EQ(status_.flags, TimedStatus::kLinked);
    EXPECT_EQ(status_.current.stamp, kNeverTime);

    // Filled again so that Init has flags and a running extension to clear.
    TimedStatus::Adopt(&status_, record);
    TimedStatus::Extend(&status_, Units(100));
    EXPECT_EQ(status_.extendedSince, kNow);
    TimedStatus::Init(&status_);
    EXPECT_EQ(status_.flags, 0);
    EXPECT_EQ(status_.extendedSince, 0);
    EXPECT_EQ(status_.endTime, kNeverTime);

    TimedStatus::Stamp(&status_, kNow, true);
    EXPECT_EQ(status_.floorStamp, kNow) << "no linked entity: nothing to broadcast to";
}

// The search radius scale: the plain one, else by mode; a status without settings has the
// default scale.
TEST_F(TimedStatusTest, TheScaleComesFromTheSettingsByFlagAndMode) {
    EXPECT_EQ(TimedStatus::GetScale(&status_, true), TimedStatus::kDefaultScale);
    TimedStatusSettings settings{};
    // Index 0 is the plain scale. With the flag set, the mode picks from index 1 on: mode 0 gives
    // 2.0 and mode 1 gives 3.0.
    settings.scales[0] = 1.0f;
    settings.scales[1] = 2.0f;
    settings.scales[2] = 3.0f;
    status_.settings = &settings;
    EXPECT_EQ(TimedStatus::GetScale(&status_, false), 1.0f);
    EXPECT_EQ(TimedStatus::GetScale(&status_, true), 2.0f);
    status_.mode = 1;
    EXPECT_EQ(TimedStatus::GetScale(&status_, true), 3.0f);
}

// An unset first entry (stamp 0) is passed over to the kept report behind it.
TEST_F(TimedStatusTest, AnUnsetFirstReportIsPassedOver) {
    TimedStatusSettings settings{};
    settings.maxAgeSeconds = 100.0f;
    status_.settings = &settings;
    // Taken as a time, 0 would be 10000 units old, far past the limit of 100, and would end the
    // walk. The test for unset therefore has to come before the age check.
    status_.history[0].stamp = 0;
    status_.history[1].stamp = kNow - Units(10);
    status_.history[1].kind = 4;
    TimedStatusRecord found;
    ASSERT_TRUE(TimedStatus::FindFirstSince(&status_, kNow - Units(60), &found));
    EXPECT_EQ(found.kind, 4);
}

}  // namespace

namespace {

TEST(TimerTest, ArmSetsTheModeAndAnExpiryOnlyForADurationAboveTheShortest) {
    TimedStatus status;
    TimedStatus::Init(&status);
    // The clock is shared with other tests, so its time is kept here and put back at the end.
    const GameTime saved = GetEntityClock()->now;
    GetEntityClock()->now = kNow;
    const GameTime ten = Units(10);
    EXPECT_EQ(Timer::Arm(&status, 2, &ten), kNow + ten);
    EXPECT_EQ(status.mode, 2);
    EXPECT_EQ(status.modeExpiry, kNow + ten);
    // The border case: a duration equal to the threshold still sets the mode but leaves no expiry,
    // while one tick more, below, gives a real one.
    const GameTime shortest = kNeverThreshold;
    EXPECT_EQ(Timer::Arm(&status, 0, &shortest), kNeverTime) << "the shortest duration itself never runs out";
    EXPECT_EQ(status.mode, 0);
    EXPECT_EQ(status.modeExpiry, kNeverTime);
    const GameTime justAbove = kNeverThreshold + 1;
    EXPECT_NE(Timer::Arm(&status, 2, &justAbove), kNeverTime);
    GetEntityClock()->now = saved;
}

}  // namespace
