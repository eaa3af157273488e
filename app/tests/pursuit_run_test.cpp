// The character tracker's pursuit jobs in a whole run of the program on the default start-up
// data: the data's walkable ground carries the watchers, and a watcher set after another one
// gets its pursuit results.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/world_step_run.h"
#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/world/placement_table.h"
#include "engine/world/world_build.h"
#include "knowledge/event_tracker.h"
#include "world/tracker/character_tracker.h"

namespace {

// What the world update's first step sees of the pursuit pipeline, frame after frame.
struct Watch {
    Character* pursuer = nullptr;
    Character* target = nullptr;
    EventTracker tracker;
    AttachedStateB targetState;
    uint32_t frames = 0;
    uint32_t mostLaunched = 0;
    uint32_t jobsLeftRunning = 0;
    uint32_t rebuildsAtStart = 0;
};
Watch* g_watch = nullptr;

// Sets the first team-3 watcher after the first team-4 one once both are in the world, then
// counts what the pipeline launched and left running since the last frame.
void WatchStep() {
    Watch& w = *g_watch;
    CharacterTracker* tracker = GetCharacterTracker();
    w.mostLaunched = std::max(w.mostLaunched, tracker->pursuitStats.lastLaunched);
    // The late pass of the frame before waited for every job it had launched.
    for (uint32_t i = tracker->pursuitHarvestCursor; i < tracker->pursuitLaunchCursor; ++i)
        if (tracker->pursuits[i].jobCounter != nullptr) ++w.jobsLeftRunning;
    ++w.frames;
    if (w.pursuer != nullptr) return;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        Character* c = Character::Cast(handle.Resolve());
        if (c == nullptr) continue;
        if (c->team == 3 && w.pursuer == nullptr) w.pursuer = c;
        if (c->team == 4 && w.target == nullptr) w.target = c;
    }
    if (w.pursuer == nullptr || w.target == nullptr) return;
    w.targetState.location = LocationRef::FromPoint(w.target->transform.position);
    w.target->attachedState = &w.targetState;
    w.tracker.tracked = w.target->GetHandle();
    w.pursuer->eventTracker = &w.tracker;
    w.pursuer->indexedRecordIndex = PlacementTable::AddRecord({});
    w.pursuer->pursuitGoal = w.targetState.location;
    w.rebuildsAtStart = static_cast<uint32_t>(tracker->pursuitStats.rebuilds);
}

class PursuitRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        g_watch = &watch_;
        StepEachWorldUpdate(&WatchStep);
    }
    void TearDown() override {
        WorldStepRunTest::TearDown();
        g_watch = nullptr;
    }

    Watch watch_;
};

TEST_F(PursuitRunTest, AWatcherAfterAnotherGetsItsPursuitResultsOnTheDataGround) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    ASSERT_NE(watch_.pursuer, nullptr);
    ASSERT_NE(watch_.target, nullptr);
    EXPECT_GE(watch_.frames, 29u);

    CharacterTracker* tracker = GetCharacterTracker();
    const CharacterTracker::PursuitStats& stats = tracker->pursuitStats;
    EXPECT_GT(stats.kept, 20u) << "one job a frame, each harvested the frame after";
    EXPECT_EQ(stats.pathsFound, stats.kept) << "both stand on the data's walkable ground";
    EXPECT_LE(watch_.mostLaunched, CharacterTracker::kMaxPursuitLaunches);
    EXPECT_LE(stats.mostLaunched, CharacterTracker::kMaxPursuitLaunches);
    EXPECT_EQ(watch_.jobsLeftRunning, 0u);
    EXPECT_EQ(stats.emptyRebuilds, watch_.rebuildsAtStart) << "every frame before had nothing to do";

    // The ring holds the pair's results, newest last, each computed with a path to the target.
    const ResultRing<PursuitResult>& ring = tracker->pursuitResults;
    ASSERT_GT(ring.count, 0u);
    const PursuitResult& newest = ring.storage[(ring.writeIndex + ring.capacity - 1) % ring.capacity];
    EXPECT_EQ(newest.pursuer, watch_.pursuer->GetHandle());
    EXPECT_EQ(newest.target, watch_.target->GetHandle());
    EXPECT_EQ(newest.flags & PursuitResult::kComputedFlag, PursuitResult::kComputedFlag);
    ASSERT_GE(newest.path.count, 2);
    EXPECT_EQ(newest.path.points[newest.path.count - 1], watch_.targetState.location.position);

    // The end of the run says what the pursuit jobs did.
    const std::string line = "pursuits: " + std::to_string(stats.launched) + " jobs launched (at most " +
                             std::to_string(stats.mostLaunched) + " in a frame), " +
                             std::to_string(stats.kept) + " results kept with " +
                             std::to_string(stats.pathsFound) + " paths found";
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text.rfind(line, 0) == 0;
    })) << line;
    watch_.pursuer->eventTracker = nullptr;
    watch_.target->attachedState = nullptr;
}

}  // namespace
