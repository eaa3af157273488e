/*
 * Follows pursuits through whole frames of the tracker. A step first harvests the jobs launched in
 * the frame before, then rebuilds the table from the population once all its records are dealt
 * with, then launches up to three more. Harvested results go into a ring that the tests read
 * together with the cursors and statistics. Characters must be placed, given a target and settled
 * before the step that is to pick them up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/tracker/tests/pursuit_fixture.h"

namespace {

class PursuitPipelineTest : public PursuitFixture {
protected:
    // `count` characters in a row after one target, each with a placement record.
    std::vector<Character*> Pursuers(int32_t count, Character* target) {
        std::vector<Character*> pursuers;
        for (int32_t i = 0; i < count; ++i) {
            // Sixteen to a row: i = 15 stands at x 16, z 2 and i = 16 at x 1, z 3, so even forty
            // pursuers fit on the floor.
            Character* c = At(1.0f + static_cast<float>(i % 16), 2.0f + static_cast<float>(i / 16));
            Pursue(c, target);
            pursuers.push_back(c);
        }
        Settle();
        return pursuers;
    }
    void Step() { CharacterTracker::StepPursuits(tracker_.get()); }
    const CharacterTracker::PursuitStats& Stats() const { return tracker_->pursuitStats; }
    // The pursuer handles of the kept results, oldest first.
    std::vector<EntityHandle> Kept() const {
        // The ring can wrap, so the walk starts at the read index and takes the modulo instead of
        // reading the storage from 0.
        std::vector<EntityHandle> kept;
        const ResultRing<PursuitResult>& ring = tracker_->pursuitResults;
        for (uint32_t i = 0; i < ring.count; ++i)
            kept.push_back(ring.storage[(ring.readIndex + i) % ring.capacity].pursuer);
        return kept;
    }
};

TEST_F(PursuitPipelineTest, FivePursuersAreLaunchedThreeAFrameAndHarvestedTheFrameAfter) {
    Character* target = At(10, 15);
    const std::vector<Character*> p = Pursuers(5, target);

    Step();  // rebuilds and launches records 0 to 2
    EXPECT_EQ(tracker_->pursuitCount, 5u);
    EXPECT_EQ(tracker_->pursuitLaunchCursor, 3u);
    EXPECT_EQ(tracker_->pursuitHarvestCursor, 0u);
    EXPECT_EQ(Stats().lastLaunched, 3u);
    EXPECT_EQ(Stats().rebuilds, 1u);
    for (uint32_t i = 0; i < 5; ++i) {
        // The table keeps the order in which the pursuers were spawned; the tests below rely on
        // that when they pick records by index.
        EXPECT_EQ(tracker_->pursuits[i].pursuer, p[i]->GetHandle()) << i;
        EXPECT_EQ(tracker_->pursuits[i].target, target->GetHandle()) << i;
        EXPECT_EQ(tracker_->pursuits[i].owner, tracker_.get()) << i;
        EXPECT_EQ(tracker_->pursuits[i].goal.position, p[i]->pursuitGoal.position) << i;
        EXPECT_EQ(tracker_->pursuits[i].jobCounter != nullptr, i < 3) << i;
    }
    EXPECT_EQ(tracker_->pursuitResults.count, 0u) << "nothing is read in the frame of the launch";

    Step();  // harvests 0 to 2, launches 3 and 4
    EXPECT_EQ(Kept(), (std::vector<EntityHandle>{p[0]->GetHandle(), p[1]->GetHandle(), p[2]->GetHandle()}));
    EXPECT_EQ(tracker_->pursuitHarvestCursor, 3u);
    EXPECT_EQ(tracker_->pursuitLaunchCursor, 5u);
    EXPECT_EQ(Stats().lastLaunched, 2u);
    EXPECT_EQ(Stats().rebuilds, 1u);
    EXPECT_EQ(tracker_->pursuits[0].jobCounter, nullptr) << "harvested records are empty";
    EXPECT_FALSE(tracker_->pursuits[0].pursuer.IsSet());
    for (uint32_t i = 0; i < 3; ++i) {
        // The ring has not wrapped yet, so the first three storage slots are the first three
        // results.
        const PursuitResult& kept = tracker_->pursuitResults.storage[i];
        EXPECT_EQ(kept.flags & PursuitResult::kComputedFlag, PursuitResult::kComputedFlag) << i;
        EXPECT_EQ(kept.path.flags & PathObject::kProducedFlag, PathObject::kProducedFlag) << i;
    }

    Step();  // harvests 3 and 4, rebuilds, launches the new cycle's first three
    EXPECT_EQ(tracker_->pursuitResults.count, 5u);
    EXPECT_EQ(Stats().rebuilds, 2u);
    EXPECT_EQ(tracker_->pursuitLaunchCursor, 3u);
    // Five from the first table and three from the second. Those three are still to be harvested,
    // so kept stays at 5.
    EXPECT_EQ(Stats().launched, 8u);
    EXPECT_EQ(Stats().mostLaunched, 3u);
    EXPECT_EQ(Stats().kept, 5u);
    EXPECT_EQ(Stats().pathsFound, 5u);
    EXPECT_EQ(Stats().followPoints, 5u) << "open ground: every pursuer heads straight on";

    // Waiting ends the jobs and clears their counters, but leaves the records in the table for the
    // next step to harvest.
    CharacterTracker::WaitForPursuitJobs(tracker_.get());
    for (const PursuitRecord& r : tracker_->pursuits) EXPECT_EQ(r.jobCounter, nullptr);
    EXPECT_EQ(tracker_->pursuitLaunchCursor, 3u) << "waiting harvests nothing";
}

TEST_F(PursuitPipelineTest, ATargetThatDiedBeforeItsLaunchIsPassedOverWithoutCountingAgainstTheThree) {
    Character* target = At(10, 15);
    Character* other = At(12, 15);
    Pursuers(3, target);
    Pursuers(6, other);
    Step();
    ASSERT_EQ(tracker_->pursuitCount, 9u);
    // Records 3 and 4 are after a target that dies before their launch.
    Character* doomed = At(14, 15);
    tracker_->pursuits[3].target = doomed->GetHandle();
    tracker_->pursuits[4].target = doomed->GetHandle();
    // The record still holds a handle, but it no longer resolves to an entity when the launch
    // looks at it.
    HandleSlot::Release(doomed->handleSlot);

    Step();
    EXPECT_EQ(Stats().lastLaunched, 3u) << "5, 6 and 7: the dead target's records took no turn";
    EXPECT_EQ(tracker_->pursuitLaunchCursor, 8u);
    EXPECT_EQ(tracker_->pursuits[3].jobCounter, nullptr);
    Step();
    // Three from the first harvest and 5, 6 and 7 from this one. Record 8 is launched in this
    // step, so the table cannot be rebuilt yet.
    EXPECT_EQ(Stats().kept, 6u) << "the passed-over records are reset and not kept";
    EXPECT_FALSE(tracker_->pursuits[3].target.IsSet());
    Step();
    // Record 8 is harvested, the cycle of nine is done and the second rebuild follows in the same
    // step.
    EXPECT_EQ(Stats().kept, 7u);
    EXPECT_EQ(Stats().rebuilds, 2u);
}

TEST_F(PursuitPipelineTest, AResultWhoseTargetDiedSinceItsLaunchIsNotKept) {
    Character* target = At(10, 15);
    Pursuers(2, target);
    Step();
    // The jobs finish while the target is alive, so it is the check at the harvest that drops
    // their results.
    CharacterTracker::WaitForPursuitJobs(tracker_.get());  // the jobs end; their records wait for the harvest
    HandleSlot::Release(target->handleSlot);
    Step();
    EXPECT_EQ(tracker_->pursuitResults.count, 0u);
    EXPECT_EQ(Stats().kept, 0u);
}

TEST_F(PursuitPipelineTest, TheTableTakesThirtyTwoAndAnEmptyWorldRebuildsAnEmptyTableEachFrame) {
    Step();
    Step();
    // A table of no records counts as finished at once, so each step rebuilds it.
    EXPECT_EQ(Stats().rebuilds, 2u);
    EXPECT_EQ(Stats().emptyRebuilds, 2u);
    EXPECT_EQ(Stats().launched, 0u);

    Character* target = At(10, 15);
    Character* unplaced = At(3, 18);
    trackers_.push_back(std::make_unique<EventTracker>());
    trackers_.back()->tracked = target->GetHandle();
    unplaced->eventTracker = trackers_.back().get();  // after the target, but with no placement record
    Character* gone = At(5, 18);
    Character* afterGone = At(6, 18);
    Pursue(afterGone, gone);  // placed, but after an entity that died
    HandleSlot::Release(gone->handleSlot);
    // The two unfit characters were spawned before these forty, so without the filter they would
    // be among the first 32 taken.
    Pursuers(40, target);
    Step();
    EXPECT_EQ(tracker_->pursuitCount, CharacterTracker::kPursuitCapacity);
    for (const PursuitRecord& r : tracker_->pursuits) {
        EXPECT_NE(r.pursuer, unplaced->GetHandle());
        EXPECT_NE(r.pursuer, afterGone->GetHandle());
    }
    // A full cycle of 32 and the 33rd kept result pushes out the oldest.
    for (int32_t frame = 0; frame < 12; ++frame) Step();
    EXPECT_EQ(tracker_->pursuitResults.count, CharacterTracker::kPursuitResultCapacity);
    EXPECT_GT(Stats().kept, static_cast<uint64_t>(CharacterTracker::kPursuitResultCapacity));
    EXPECT_EQ(Stats().mostLaunched, CharacterTracker::kMaxPursuitLaunches);
}

}  // namespace
