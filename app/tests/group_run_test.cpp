// The character tracker's groups, move-request batches and threat records in a whole run of the
// program on the default start-up data: two placed team-3 watchers are set after a team-4
// watcher of the group target class, which plays the player's character.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/actor_settings.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/placement_table.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "world/handle_and_transform.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/move_requests.h"
#include "world/tracker/player_threat_record.h"
#include "world/tracker/target_group_job.h"
#include "world/tracker/tracker_queries.h"
#include "world/world_developer_hooks.h"

namespace {

// A pursuer's belief of where the player stands, confirmed every frame.
class SightingEntry : public KnowledgeEntryBase {
public:
    // Fills the caller's storage and hands the same pointer back, as the other getters with an out
    // parameter do.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    // The stamp is the entity clock's time at the moment of asking, so the sighting never ages and
    // no step has to refresh it.
    GameTime* GetNewestStamp(GameTime* out) const override {
        *out = GetEntityClock()->now;
        return out;
    }
    // Reads the subject's position live on each call. Init comes first, so a handle that no longer
    // resolves still leaves an initialized transform beside the handle.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->handle = subject;
        if (const WorldEntity* e = subject.Resolve()) out->transform.position = e->transform.position;
        return out;
    }
    EntityHandle subject;
};

// The character is given plain addresses of these members, so a Pursuer must stay in place and
// outlive their use; TearDown takes the addresses back out.
struct Pursuer {
    Character* character = nullptr;
    EventTracker tracker;
    CharacterSnapshot snapshot;
    CharacterKnowledge knowledge;
    SightingEntry sighting;
    // The knowledge the character had before SetUpPursuer replaced it, kept for TearDown.
    ActorKnowledge* ownKnowledge = nullptr;
};

// State shared by the frame hook and the test body. A null target means the pair is not set up
// yet, which WatchStep uses as its once-only flag.
struct Watch {
    Pursuer pursuers[2];
    Character* target = nullptr;
    AttachedStateB targetState;
    // A private copy of the target's type record that gains the group target bit, so the original
    // record stays unchanged.
    TypeRecord targetType{};
    const TypeRecord* ownType = nullptr;
    uint32_t frames = 0;
    // Summed over all frames: a job seen running in two frames counts twice.
    uint32_t groupJobsLeftRunning = 0;
};
// The hook is a plain function without arguments, so it reaches the fixture's state through this
// pointer.
Watch* g_watch = nullptr;
WorldDeveloperHooks g_hooks{};

// Needs w.target and w.targetState.location filled in first, since both are copied into the
// character here.
void SetUpPursuer(Watch& w, Pursuer& p) {
    Character* c = p.character;
    p.tracker.tracked = w.target->GetHandle();
    c->eventTracker = &p.tracker;
    p.snapshot.pursuitTarget = w.target->GetHandle();
    c->attachedState = &p.snapshot;
    PlacementRecord placement{};
    placement.enabled = 1;
    placement.bandMode = 2;
    placement.approachStyle = 1;
    placement.preferredDistance = 4.0f;
    placement.distanceTolerance = 1.0f;
    c->indexedRecordIndex = PlacementTable::AddRecord(placement);
    c->placementKey = 0x51ace;
    c->steerFlags |= Character::kBatchSteered;
    c->groupReady = 1;
    c->pursuitGoal = w.targetState.location;
    c->goalLocation = w.targetState.location;
    ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
    p.sighting.subject = w.target->GetHandle();
    p.knowledge.AppendEntry(&p.sighting);
    // Must be saved before the next line overwrites it, or TearDown would put the test's own
    // knowledge back.
    p.ownKnowledge = c->knowledge;
    c->knowledge = &p.knowledge;
}

// Sets the pair up once the watchers are in the world, then watches the group jobs that the
// late pass of the frame before left running.
void WatchStep() {
    // The hook that was installed before still gets its turn each frame.
    if (g_hooks.inspectorStep != nullptr) g_hooks.inspectorStep();
    Watch& w = *g_watch;
    CharacterTracker* tracker = GetCharacterTracker();
    // Looks at the groups launched but not yet harvested: with the harvest cursor at 5 and the
    // launch cursor at 6, only groups[5] is checked. Equal cursors check nothing.
    for (uint32_t i = tracker->groupHarvestCursor; i < tracker->groupLaunchCursor; ++i)
        if (tracker->groups[i].jobCounter != nullptr) ++w.groupJobsLeftRunning;
    ++w.frames;
    if (w.target != nullptr) return;
    std::vector<Character*> team3;
    Character* team4 = nullptr;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        Character* c = Character::Cast(handle.Resolve());
        if (c == nullptr) continue;
        if (c->team == 3 && team3.size() < 2) team3.push_back(c);
        if (c->team == 4 && team4 == nullptr) team4 = c;
    }
    // Nothing has been changed at this point and the target is still null, so the next frame
    // searches again.
    if (team3.size() < 2 || team4 == nullptr) return;
    w.target = team4;
    w.targetState.location = LocationRef::FromPoint(team4->transform.position);
    w.targetState.markByte = AttachedStateB::kMarked;
    team4->attachedState = &w.targetState;
    w.ownType = team4->typeRecord;
    w.targetType = *team4->typeRecord;
    const uint32_t bit = GroupTargetClass()->record.bitIndex;
    // The membership is an array of 64-bit words: bit index 70 would set bit 6 of word 1. The
    // 64-bit one matters, because shifting a plain int that far would overflow.
    w.targetType.membership[bit / 64] |= uint64_t{1} << (bit % 64);
    team4->typeRecord = &w.targetType;
    ActorSettings::Set(team4, {{3, 0.0f, 0.0f}, {3, 0.0f, 8.0f}});
    SetPlayerCharacter(team4);
    // Runs last because SetUpPursuer reads the target and its location.
    for (int32_t i = 0; i < 2; ++i) {
        w.pursuers[i].character = team3[i];
        SetUpPursuer(w, w.pursuers[i]);
    }
}

class GroupRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        g_hooks = GetWorldDeveloperHooks();
        g_watch = &watch_;
        // g_watch is set before this, as WatchStep dereferences it without a check. The markMoved
        // hook is passed on unchanged.
        SetWorldDeveloperHooks({&WatchStep, g_hooks.markMoved});
    }
    // The pointers into watch_ are withdrawn before the program run ends and before the fixture is
    // destroyed. The null checks cover a run in which the pair was never set up.
    void TearDown() override {
        for (Pursuer& p : watch_.pursuers) {
            if (p.character == nullptr) continue;
            p.character->eventTracker = nullptr;
            p.character->attachedState = nullptr;
            p.character->knowledge = p.ownKnowledge;
            p.knowledge.UnlinkEntry(&p.sighting);
        }
        if (watch_.target != nullptr) {
            watch_.target->attachedState = nullptr;
            watch_.target->typeRecord = watch_.ownType;
        }
        SetPlayerCharacter(nullptr);
        ActorSettings::Reset();
        SetWorldDeveloperHooks(g_hooks);
        EndProgramRunForTests();
        g_watch = nullptr;
    }

    // Declared before watch_, so it is constructed first and destroyed after it.
    ScopedAssertThrow assertThrow_;
    Watch watch_;
};

TEST_F(GroupRunTest,
       TwoPlacedWatchersAfterAGroupTargetGetGroupResultsAndMoveRequestsButLeaveThreatsToTheirGroup) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=30"}), 0);
    ASSERT_NE(watch_.target, nullptr);
    EXPECT_GE(watch_.frames, 29u);

    CharacterTracker* tracker = GetCharacterTracker();
    const CharacterTracker::GroupStats& stats = tracker->groupStats;
    // Well below the 30 frames of the run, which leaves room for the frames before the set-up and
    // the first harvest.
    EXPECT_GT(stats.kept, 10u) << "one group, a job a frame, each harvested the frame after";
    EXPECT_EQ(watch_.groupJobsLeftRunning, 0u) << "the late pass waits for the group job";
    const TargetGroupResult* group = FindGroupResult(tracker, watch_.target->GetHandle());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->valid, 1);
    EXPECT_EQ(group->memberCount, 2u);
    for (const Pursuer& p : watch_.pursuers) {
        const MoveRequest& request = p.character->moveRequest;
        EXPECT_EQ(request.sourceLine, kSolvedRequestLine) << "solved toward its sector by the batch step";
        EXPECT_EQ(request.active, 1);
        // Has to stop the test on null, since the next line builds a std::string from the pointer.
        ASSERT_NE(request.sourceFunction, nullptr);
        EXPECT_EQ(std::string(request.sourceFunction), "CharacterTracker::UpdateMoveRequestBatch");
    }
    // A total for both pursuers, at least 40 in 30 frames; it doesn't prove 20 for each.
    EXPECT_GE(stats.requestsStored, 2u * 20u);

    // Both hostile watchers are members of their team's group, which allows each the engage
    // key: the threat record leaves them to the group, and no frame finds a threat.
    ThreatReading reading{};
    EXPECT_FALSE(PlayerThreatRecord::Read(PlayerThreatRecord::ByIndex(0), &reading));
    const ThreatRecordStats threats = GetThreatRecordStats();
    EXPECT_EQ(threats.valid, 0u);

    // The end of the run says what the groups, the batches and the threat records did.
    const std::string groups = "target groups: " + std::to_string(stats.launched) + " jobs launched, " +
                               std::to_string(stats.kept) + " results kept; ";
    const std::string records = "threat records: " + std::to_string(threats.updates) + " updates, " +
                                std::to_string(threats.valid) + " with a threat";
    // The lines are matched by their beginning only, so a summary may carry on after the expected
    // text.
    const std::vector<LogLine> lines = capture.Lines();
    for (const std::string& line : {groups, records}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
            return l.text.rfind(line, 0) == 0;
        })) << line;
    }
}

}  // namespace
