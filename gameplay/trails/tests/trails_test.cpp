#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/keyed_setting_table.h"
#include "engine/points/point_exclusion.h"
#include "engine/render/debug_draw.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "gameplay/trails/owner_table.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/timed_status.h"
#include "options/frame_state.h"

namespace {

// An entity that stands where its controller state says, on the navigation surface or off it.
struct Owner {
    Owner() {
        static uint64_t nextId = 7000;
        entity->scriptId = nextId++;
        entity->attachedState = &state;
        MoveTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }
    void MoveTo(const Vec4& at) {
        state.locationTransform.position = at;
        state.location = LocationRef::At(at);
    }
    void LeaveSurface() { state.location = LocationRef::Empty(); }

    AttachedStateB state;
    std::unique_ptr<WorldEntity> entity = std::make_unique<WorldEntity>();
};

class TrailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        clock_ = FrameState::Construct(clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        table_ = new (tableBlock_) OwnerTable();
        KeyedSettingTable::RemoveAll();
        PointExclusion::Clear(PointExclusion::GetSet());
    }
    void TearDown() override {
        KeyedSettingTable::RemoveAll();
        PointExclusion::Clear(PointExclusion::GetSet());
        table_->~OwnerTable();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        app_->~AppState();
    }

    void SetTime(double seconds) { clock_->time = SecondsToTime(seconds); }
    PointTrail* Start(const Owner& owner, double intervalSeconds) {
        OwnerTable::StartTrail(table_, owner.entity->GetHandle(), SecondsToTime(intervalSeconds));
        return OwnerTable::FindByEntityId(table_, owner.entity->scriptId);
    }
    void SetPause(bool on) {
        KeyedSettingTable::Set(KeyedSettingTable::FindOrCreate(kTrailSettingTable), kTrailPauseKey,
                               TypedValue::MakeBool(on));
    }
    // One frame of `seconds`, ending with the trail step as the world update job does.
    void Frame(double seconds) {
        clock_->time += SecondsToTime(seconds);
        OwnerTable::Update(table_);
    }

    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    alignas(OwnerTable) unsigned char tableBlock_[sizeof(OwnerTable)];
    AppState* app_ = nullptr;
    FrameState* clock_ = nullptr;
    OwnerTable* table_ = nullptr;
};

TEST_F(TrailsTest, TheRingKeepsTheNewest32PointsAndReadsThemNewestFirst) {
    Owner owner;
    PointTrail* trail = Start(owner, 1.0);
    ASSERT_NE(trail, nullptr);
    trail->lock.LockExclusive();
    for (int32_t i = 0; i < 40; ++i) {
        Transform at;
        at.position = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        PointTrail::Push(trail, at, SecondsToTime(i));
    }
    trail->lock.UnlockExclusive();
    SetTime(50.0);

    EXPECT_EQ(trail->count, 32);
    EXPECT_EQ(trail->start, 8);  // the oldest kept point, the 9th pushed
    EXPECT_EQ(trail->write, 8);
    EXPECT_FLOAT_EQ(PointTrail::AgeOfRecentPoint(trail, 0), 11.0f);   // the 40th, at 39 s
    EXPECT_FLOAT_EQ(PointTrail::AgeOfRecentPoint(trail, 31), 42.0f);  // the 9th, at 8 s
    EXPECT_EQ(PointTrail::AgeOfRecentPoint(trail, 32), kTrailDefaultAge);
    EXPECT_EQ(PointTrail::AgeOfRecentPoint(trail, -1), kTrailDefaultAge);

    Vec4 point;
    PointTrail::GetRecentPoint(trail, &point, 1);
    EXPECT_FLOAT_EQ(point.x, 38.0f);
    EXPECT_FLOAT_EQ(point.y, TrailDrawOffset().y);
    EXPECT_GT(TrailDrawOffset().y, 0.0f);
    PointTrail::GetRecentPoint(trail, &point, 32);
    EXPECT_EQ(point, Vec4{});
    owner.entity.reset();  // a stale owner gives the zero position
    PointTrail::GetRecentPoint(trail, &point, 0);
    EXPECT_EQ(point, Vec4{});

    // Clearing empties the ring and leaves the lock free for the next writer.
    PointTrail::Clear(trail);
    EXPECT_EQ(trail->count, 0);
    EXPECT_FALSE(trail->lock.IsHeldExclusiveByThisThread());
}

// A standing owner is sampled once per interval, a moving one every frame.
TEST_F(TrailsTest, SamplesFollowTheIntervalOrTheDistanceMoved) {
    struct Case {
        float stepMetres;
        int32_t expected;
    } cases[] = {{0.0f, 2}, {0.5f, 5}, {kTrailMinMoveDistance, 10}};
    for (const Case& c : cases) {
        Owner owner;
        PointTrail* trail = Start(owner, 0.45);
        for (int32_t frame = 0; frame < 10; ++frame) {
            owner.MoveTo(Vec4{c.stepMetres * static_cast<float>(frame), 0.0f, 0.0f, 1.0f});
            Frame(0.1);
        }
        EXPECT_EQ(trail->count, c.expected) << c.stepMetres;
        owner.entity.reset();
    }
}

// Leaving the surface, or being held by the controller, takes exactly one more sample.
TEST_F(TrailsTest, AnOwnerThatStopsCountingGivesExactlyOneMoreSample) {
    for (bool held : {false, true}) {
        Owner owner;
        PointTrail* trail = Start(owner, 1000.0);
        Frame(0.1);
        ASSERT_EQ(trail->count, 1);
        owner.MoveTo(Vec4{0.2f, 0.0f, 0.0f, 1.0f});
        if (held) {
            owner.state.stateFlags = 0x40;
        } else {
            owner.LeaveSurface();
        }
        for (int32_t frame = 0; frame < 4; ++frame) Frame(0.1);
        EXPECT_EQ(trail->count, 2) << held;
        EXPECT_FLOAT_EQ(PointTrail::AgeOfRecentPoint(trail, 0), 0.3f) << held;
        EXPECT_EQ(trail->validCounter, 2);
        owner.entity.reset();
    }
}

TEST_F(TrailsTest, ThePauseSwitchEmptiesLiveTrailsOnceAndStopsSampling) {
    Owner owner;
    PointTrail* trail = Start(owner, 0.05);
    Frame(0.1);  // no table: trails run
    KeyedSettingTable::FindOrCreate(kTrailSettingTable);
    Frame(0.1);  // a table without the key: trails run
    ASSERT_EQ(trail->count, 2);
    GameTime seen = SecondsToTime(5.0);
    for (const uint32_t team : {0u, 3u, 14u}) {
        OwnerTable::BroadcastTeamStamp(table_, team, &seen, 0);
        ASSERT_EQ(OwnerTable::GetTeamStamp(table_, team), seen);
    }

    SetPause(true);
    Frame(0.1);
    EXPECT_EQ(trail->count, 0);
    EXPECT_EQ(trail->lastSampleStamp, kNeverTime);
    for (const uint32_t team : {0u, 3u, 14u})
        EXPECT_EQ(OwnerTable::GetTeamStamp(table_, team), kNeverTime) << team;
    // Points pushed while paused stay: the trails are emptied only when the switch turns on.
    trail->lock.LockExclusive();
    PointTrail::Push(trail, Transform{}, clock_->time);
    trail->lock.UnlockExclusive();
    Frame(0.1);
    EXPECT_EQ(trail->count, 1);

    SetPause(false);
    Frame(0.1);
    EXPECT_EQ(trail->count, 2);
}

TEST_F(TrailsTest, OnlyTheActiveRecordsTakeTrailsAndNeverMoreThan64) {
    app_->trackedOwnerCount = 2;
    Owner a, b, c;
    EXPECT_NE(Start(a, 1.0), nullptr);
    EXPECT_NE(Start(b, 1.0), nullptr);
    EXPECT_EQ(Start(c, 1.0), nullptr);  // every active record is taken
    b.entity.reset();                   // b's record is free again
    EXPECT_EQ(Start(c, 1.0), &table_->records[1]);

    app_->trackedOwnerCount = 100;
    EXPECT_EQ(OwnerTable::ActiveCount(), 64);
    app_->trackedOwnerCount = -3;
    EXPECT_EQ(OwnerTable::ActiveCount(), 0);
    EXPECT_EQ(OwnerTable::FindByEntityId(table_, a.entity->scriptId), nullptr);
}

TEST_F(TrailsTest, ResetAllEmptiesLiveTrailsAndStopsTheRunningMark) {
    Owner owner;
    PointTrail* trail = Start(owner, 1.0);
    Frame(0.1);
    ASSERT_EQ(table_->running.load(), 1);
    ASSERT_EQ(trail->count, 1);
    OwnerTable::ResetAll(table_);
    EXPECT_EQ(trail->count, 0);
    EXPECT_EQ(table_->running.load(), 0);
    EXPECT_EQ(OwnerTable::FindByEntityId(table_, owner.entity->scriptId), trail);  // the owner keeps it
}

TEST_F(TrailsTest, DebugDrawShowsEachPointWithALineToTheNewerOne) {
    Owner owner;
    PointTrail* trail = Start(owner, 0.05);
    for (int32_t frame = 0; frame < 3; ++frame) Frame(0.1);
    DebugDraw::Clear();
    OwnerTable::DebugDrawAll(table_);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);  // the toggle is off
    TrailDebugDraw = 1;
    OwnerTable::DebugDrawAll(table_);
    TrailDebugDraw = 0;
    EXPECT_EQ(trail->count, 3);
    EXPECT_EQ(DebugDraw::SphereCount(), 3u);
    EXPECT_EQ(DebugDraw::LineCount(), 2u);
    EXPECT_EQ(DebugDraw::TextCount(), 3u);
    DebugDraw::Clear();
}

// ---- follow points ----

class FollowPointsTest : public TrailsTest {
protected:
    void SetUp() override {
        TrailsTest::SetUp();
        settings_ = TimedStatusSettings{0.0f, 1.0f, 10.0f, nullptr, nullptr, {1.5f, 5.0f, 5.0f}, 3.0f, 60.0f};
        TimedStatus::Init(&status_);
        status_.settings = &settings_;
        follower_ = std::make_unique<Character>();
        follower_->timedStatus = &status_;
        follower_->team = 1;
        owner_.entity->team = 2;
        TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, true);
        trail_ = Start(owner_, 1000.0);
        // The owner walked along x, one point a metre, one second apart.
        trail_->lock.LockExclusive();
        for (int32_t i = 0; i < 6; ++i) {
            Transform at;
            at.position = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            PointTrail::Push(trail_, at, SecondsToTime(10.0 + i));
        }
        trail_->lock.UnlockExclusive();
        owner_.MoveTo(Vec4{20.0f, 0.0f, 0.0f, 1.0f});
        SetTime(20.0);
    }
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        follower_->timedStatus = nullptr;
        TrailsTest::TearDown();
    }
    int32_t Collect(TrailPointEntry* out, int32_t max) {
        return OwnerTable::CollectFollowPoints(table_, follower_.get(), out, max, nullptr);
    }

    Owner owner_;
    PointTrail* trail_ = nullptr;
    TimedStatusSettings settings_;
    TimedStatus status_;
    std::unique_ptr<Character> follower_;
};

// Points within reach of the trail's start are not handed out; near points beyond reach
// are, newest first, and so is the owner's own place when the follower stands close to it.
TEST_F(FollowPointsTest, AFollowerGetsTheNearPointsBeyondReachAndTheOwnerWhenClose) {
    TrailPointEntry entries[4];
    follower_->transform.position = Vec4{4.2f, 0.0f, 1.0f, 1.0f};
    ASSERT_EQ(Collect(entries, 4), 2);
    EXPECT_EQ(entries[0].kind, 0);  // the newest point, at x = 5
    EXPECT_EQ(entries[0].time, SecondsToTime(15.0));
    EXPECT_EQ(entries[0].valueB, kTrailDefaultVector);
    EXPECT_EQ(entries[1].kind, 1);  // the point at x = 4 (x = 3 is within reach)
    EXPECT_EQ(entries[1].time, SecondsToTime(14.0));
    EXPECT_FLOAT_EQ(entries[1].valueA.x, 5.0f);  // its newer neighbour
    EXPECT_FLOAT_EQ(entries[1].projected.position.x, 4.0f);
    EXPECT_EQ(entries[1].owner, owner_.entity->GetHandle());
    EXPECT_NE(trail_->flags & PointTrail::kHandedOut, 0);
    EXPECT_EQ(Collect(entries, 1), 1);  // the count stops at the maximum

    follower_->transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};  // near points within reach only
    EXPECT_EQ(Collect(entries, 4), 0);

    follower_->transform.position = Vec4{19.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_EQ(Collect(entries, 4), 1);
    EXPECT_EQ(entries[0].kind, -1);
    EXPECT_EQ(entries[0].time, clock_->time);
    EXPECT_FLOAT_EQ(entries[0].projected.position.x, 20.0f);
}

// Old points end the search; after points were handed out, a search that finds only old ones
// reports how old the newest of them was.
TEST_F(FollowPointsTest, TeamsThatDoNotRelateAndOldPointsGiveNothing) {
    TrailPointEntry entries[4];
    follower_->transform.position = Vec4{4.2f, 0.0f, 1.0f, 1.0f};
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, false);
    EXPECT_EQ(Collect(entries, 4), 0);
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, true);
    ASSERT_EQ(Collect(entries, 4), 2);

    settings_.maxAgeSeconds = 4.5f;  // the newest point is 5 s old
    ScopedLogCapture log;
    EXPECT_EQ(Collect(entries, 4), 0);
    EXPECT_TRUE(log.Contains("5.0 s old at (5.00, 0.00, 0.00)"));
    EXPECT_EQ(trail_->flags & PointTrail::kHandedOut, 0);
}

TEST_F(FollowPointsTest, AnExcludedPointGetsTheNeverTimeAndEndsTheSearch) {
    PointExclusion::Add(PointExclusion::GetSet(), Vec4{5.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    Frame(0.0);  // also samples the owner, at x = 20
    ASSERT_EQ(trail_->count, 7);
    EXPECT_EQ(trail_->points[PointTrail::RecentIndex(trail_, 1)].time, kNeverTime);
    EXPECT_EQ(PointTrail::AgeOfRecentPoint(trail_, 2), 6.0f);
    follower_->transform.position = Vec4{4.2f, 0.0f, 1.0f, 1.0f};
    TrailPointEntry entries[4];
    EXPECT_EQ(Collect(entries, 4), 0);  // the search stops at the excluded point
}

// ---- team stamps ----

TEST_F(TrailsTest, ABroadcastStampsTheTeamsActiveMembersButTheSender) {
    TimedStatus statuses[3];
    std::unique_ptr<Character> members[3];
    ActorCoordinator coordinator;
    coordinator.team = 4;
    for (int32_t i = 0; i < 3; ++i) {
        members[i] = std::make_unique<Character>();
        members[i]->scriptId = 100 + i;
        TimedStatus::Init(&statuses[i]);
        members[i]->timedStatus = &statuses[i];
        MemberSet::Add(&coordinator.members, members[i]->GetHandle());
    }
    statuses[0].floorStamp = SecondsToTime(1.0);
    statuses[1].floorStamp = SecondsToTime(1.0);
    // Reports newer than the broadcast keep the first two active; statuses[2] holds none.
    statuses[0].current.stamp = SecondsToTime(20.0);
    statuses[1].current.stamp = SecondsToTime(20.0);
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    CoordinatorRegistry::Clear(registry);
    CoordinatorRegistry::Add(registry, &coordinator);

    GameTime seen = SecondsToTime(10.0);
    OwnerTable::BroadcastTeamStamp(table_, 4, &seen, 101);
    EXPECT_EQ(OwnerTable::GetTeamStamp(table_, 4), seen);
    EXPECT_EQ(statuses[0].floorStamp, seen + kTeamStampHold);
    EXPECT_EQ(statuses[1].floorStamp, SecondsToTime(1.0));  // the sender
    EXPECT_EQ(statuses[2].floorStamp, kNeverTime);

    statuses[0].floorStamp = SecondsToTime(1.0);
    GameTime older = SecondsToTime(9.0);
    OwnerTable::BroadcastTeamStamp(table_, 4, &older, 0);  // not newer: nothing happens
    EXPECT_EQ(statuses[0].floorStamp, SecondsToTime(1.0));
    OwnerTable::BroadcastTeamStamp(table_, 15, &seen, 0);  // no such team stamp
    EXPECT_EQ(OwnerTable::GetTeamStamp(table_, 15), kNeverTime);
    CoordinatorRegistry::Clear(registry);
    for (auto& member : members) member->timedStatus = nullptr;
}

}  // namespace
