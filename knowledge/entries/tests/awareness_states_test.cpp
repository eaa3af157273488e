/*
 * Checks how a knowledge entry moves between its five awareness levels: 0 watching, 1 suspecting,
 * 2 alerted, 3 searching and 4 standing down. A typical test starts an entry at a level, sets
 * stamps, meter values or settings by hand, runs an update or hands the state a record, and then
 * reads the level or the fields that changed. A level change is first requested on the entry's
 * runner and takes effect when the runner is synchronised, so some checks read the pending level
 * and others the applied one. The owner, subject, clock, settings record and coordinator registry
 * are shared with the fixture or the whole program, so tests that change the settings or the
 * registry put them back at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>

#include "behaviour/behaviour_module.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/history_log.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "knowledge/relation_table.h"
#include "navigation/perception_profile.h"
#include "navigation/timed_status.h"
#include "options/tier_record4.h"

namespace {

using StateTest = KnowledgeFixture;

// The sphere is written as centre x, y, z and then the radius. The radius is the age of the
// reported stamp times the growth setting, held between the smallest and the largest radius; the
// cases below take an age of zero, one in the growing range and one far past the top.
TEST_F(StateTest, TheSearchSphereGrowsFromTheSmallestToTheLargestRadius) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    // This points at the live record and not at a copy, so the later write to the smallest radius
    // is seen through it too.
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    KnowledgeEntryA entry;
    Start(&entry, 4);
    auto* state = dynamic_cast<StandDownState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    state->Point = {1, 2, 3, 1};
    float sphere[4] = {};

    // A report made this instant has an age of zero, so growth adds nothing and the lower bound
    // shows through.
    entry.Perception.reportedStamp = Now();
    ASSERT_TRUE(state->GetSearchSphere(sphere));
    EXPECT_FLOAT_EQ(sphere[0], 1.0f);
    EXPECT_FLOAT_EQ(sphere[1], 2.0f);
    EXPECT_FLOAT_EQ(sphere[2], 3.0f);
    EXPECT_FLOAT_EQ(sphere[3], settings->minSearchRadius);

    // An age of 3 units gives 3 times the growth setting. The check holds only while that product
    // lies between the default smallest and largest radius, so a change to those defaults can
    // break it.
    entry.Perception.reportedStamp = Now() - Units(3);
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], 3.0f * settings->searchGrowth);

    entry.Perception.reportedStamp = Now() - Units(100000);
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], settings->maxSearchRadius);

    // When the smallest radius is above the largest, the largest wins.
    GetSharedSettingsRecord()->minSearchRadius = 50.0f;
    // The age is zero again, so only the two bounds are in play: 50 from below and the default
    // maximum from above. The case needs a default maximum under 50.
    entry.Perception.reportedStamp = Now();
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], settings->maxSearchRadius);
    // The record outlives this test, and a smallest radius of 50 left in it would reach whatever
    // runs next.
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
}

// The value is either zero or the full level here: one passing stimulus test is enough, and a
// second does not add to it. Slot 2 of the meter's stamps is sight and slot 5 is hearing.
TEST_F(StateTest, TheThreatValueAnswersTheFirstStimulusTestThatPasses) {
    KnowledgeEntryA entry;
    Start(&entry, 2);
    auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "nothing perceived";

    AwarenessMeter& meter = entry.Awareness;
    meter.Stamps[2] = Now();  // seen at full sight level
    EXPECT_FLOAT_EQ(state->GetThreatValue(), AwarenessMeter::kFullLevel) << "alerted: seen is enough";
    // Sight is cleared before hearing is stamped, so the next full value can come from hearing
    // alone.
    meter.Stamps[2] = kInvalidTime;
    meter.Stamps[5] = Now();  // heard
    EXPECT_FLOAT_EQ(state->GetThreatValue(), AwarenessMeter::kFullLevel);

    // A switch set to 1 turns its test off. The switches are static, so they have to be reset
    // before the last part, which needs the tests working again.
    KnowledgeSwitches::threatTestSight = KnowledgeSwitches::threatTestHearing =
        KnowledgeSwitches::threatTestStatus = 1;
    meter.Stamps[2] = Now();
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "every test switched off";
    KnowledgeSwitches::Reset();

    owner_.knowledge = nullptr;
    Advance(600);
    // Both stamps are renewed after the clock has moved, so the zero that follows cannot come from
    // stimuli grown old. The state was entered 600 units ago, and that is enough to end the
    // threat.
    meter.Stamps[2] = meter.Stamps[5] = Now();
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "600 units after entering";
}

// The one-time radius check acts as a gate: while its flag is set the reaction category is -1 and
// the threat is zero, whatever the meter holds. Once the flag is cleared the category is 2 and the
// stimuli count.
TEST_F(StateTest, TheSuspectStateHasNoReactionOrThreatWhileItChecksItsRadius) {
    KnowledgeEntryA entry;
    Start(&entry, 1);
    auto* state = dynamic_cast<SuspectState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->flags, SuspectState::kCheckRadiusOnce) << "a suspicion starts by checking its radius";
    state->flags = 0;
    EXPECT_EQ(state->GetReactionCategory(nullptr), 2);
    entry.Awareness.Stamps[5] = Now();
    EXPECT_FLOAT_EQ(state->GetThreatValue(), AwarenessMeter::kFullLevel);
    // The hearing stamp from above is still fresh, so the flag by itself is what silences the
    // threat value.
    state->flags = SuspectState::kCheckRadiusOnce;
    EXPECT_EQ(state->GetReactionCategory(nullptr), -1);
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f);
}

// A switch has two steps. SwitchToLevel leaves a pending request that LevelOfRunner already
// reports, and SyncRunner then enters the state and sets the entry's Level. The order 2, 4, 3, 0,
// 1 makes each step a real change and visits all five levels.
TEST_F(StateTest, LevelsFollowTheRunnerAndEachStateRecordsItsEntry) {
    KnowledgeEntryA entry;
    Start(&entry);
    for (int32_t level : {2, 4, 3, 0, 1}) {
        entry.SwitchToLevel(level);
        EXPECT_EQ(AwarenessStates::LevelOfRunner(&entry.Runner), level) << "pending";
        // The clock moves between the request and the synchronisation, so an EnteredAt equal to
        // now proves that the stamp is taken on entering and not on asking.
        Advance(1);
        entry.SyncRunner();
        EXPECT_EQ(entry.Level, level);
        EXPECT_EQ(entry.CurrentState()->EnteredAt, Now());
        EXPECT_EQ(entry.CurrentState()->GetLevel(), level);
    }
    EXPECT_EQ(AwarenessStates::ForLevel(1)->nameHash, 0x275e858ee64244f5u);
    // Levels run from 0 to 4. The first number past the end gives null, so a caller with an
    // unchecked level has to test the result.
    EXPECT_EQ(AwarenessStates::ForLevel(5), nullptr);
}

// An entry whose table tests a test sets.
class ScriptedEntry : public KnowledgeEntry {
public:
    // A negative mode, the default, falls through to the base answer, so a test that leaves the
    // field alone gets the mode the entry works out itself. Zero or above forces that mode.
    int32_t GetMode() const override { return mode >= 0 ? mode : KnowledgeEntry::GetMode(); }
    bool IsAlarmed() const override { return alarmed; }
    bool StateTestH() const override { return pressing; }
    bool IsGuarded() const override { return guarded; }
    // The answer is written through the caller's pointer and the same pointer is returned, so out
    // must not be null. The value stays invalid until a test sets sharedA.
    GameTime* GetSharedStampA(GameTime* out) const override {
        *out = sharedA;
        return out;
    }
    int32_t mode = -1;
    bool alarmed = false;
    bool pressing = false;
    bool guarded = false;
    GameTime sharedA = kInvalidTime;
};

// Alerted, with the subject seen just now so that sight is not lost on its own.
void AlertAndSee(ScriptedEntry* entry) {
    // Both bits are needed, because an alert counts its subject as seen only at a position that
    // was updated and that a descriptor reported. They are added with an or, so flags set earlier
    // survive.
    entry->Perception.flags |= PerceptionRecord::kPositionUpdated | PerceptionRecord::kReportedFromDescriptor;
}

// Losing sight shows as a move from level 2 to level 3. Kinds 2 and 3 without a sound lose it even
// with no coordinator; the rules on age apply only to a coordinated owner.
TEST_F(StateTest, AnAlertedEntryLosesSightByItsRulesInOrder) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    EventPost post;
    // Two waits are told apart by the ages used. A newest stamp 61 units old is past the give-up
    // time, while one 30 units old is not. The shorter retreat wait needs both stamps to be old:
    // 30 and 5 keep sight, 30 and 30 lose it. The default settings must therefore put the retreat
    // wait between 5 and 30 units and the give-up time between 30 and 61.
    struct Case {
        const char* what;
        int32_t kind;
        bool coordinated;
        bool alarmed;
        int64_t newestAgo;      // units; -1 for never
        int64_t positionAgo;    // units
        int64_t descriptorAgo;  // units; -1 for never
        int32_t level;
    } cases[] = {
        {"no coordinator: sight holds", 0, false, false, 0, 0, -1, 2},
        {"kind 2 without a sound", 2, false, false, 0, 0, -1, 3},
        {"kind 3 without a sound", 3, false, false, 0, 0, -1, 3},
        {"never reported: given up", 0, true, false, -1, 0, -1, 3},
        {"reported just now", 0, true, false, 0, 0, -1, 2},
        {"past the give-up time", 0, true, false, 61, 0, -1, 3},
        {"a descriptor within 75 units keeps it", 0, true, false, 61, 0, 10, 2},
        {"an alarmed entry never gives up", 0, true, true, 61, 0, -1, 2},
        {"a position younger than the retreat wait", 0, true, false, 30, 5, -1, 2},
        {"both older than the retreat wait", 0, true, false, 30, 30, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner_.registryEntry = c.coordinated ? &post : nullptr;
        ScriptedEntry entry;
        Start(&entry, 2);
        // The state is 100 units old before the stamps are set, so the ages used below, at most 61
        // units, all fall after the moment of entering.
        Advance(100);
        AlertAndSee(&entry);
        entry.mode = 0;  // no threat: an owner without a group would forget a threat at once
        entry.alarmed = c.alarmed;
        entry.LastAccepted = c.newestAgo < 0 ? kInvalidTime : Now() - Units(c.newestAgo);
        entry.Perception.lastPositionStamp = Now() - Units(c.positionAgo);
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        // A recent descriptor outweighs an old newest stamp: with a newest stamp 61 units old, a
        // descriptor 10 units ago still keeps the alert.
        state->LastDescriptorAt = c.descriptorAgo < 0 ? kInvalidTime : Now() - Units(c.descriptorAgo);
        entry.Kind = c.kind;  // the update derives it from the subject afterwards
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.level);
    }
    // The post is local to this test while the owner belongs to the fixture, so the pointer must
    // be dropped before the post goes out of scope.
    owner_.registryEntry = nullptr;
}

// The entry's stamps are 30 units old against a retreat wait of 20, so sight is lost unless
// something holds it. A reaction less than 600 units ago holds it alone. A pursuit role holds it
// only together with pressing.
TEST_F(StateTest, ARecentReactionOrAPursuitRoleKeepsAnAlertedOwnersSight) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    GetSharedSettingsRecord()->retreatTime = 20.0f;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The registry has to be started before the owner joins, since joining is what gives the owner
    // the group that the roles are taken from.
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(&owner_);
    struct Case {
        const char* what;
        int64_t reactionAgo;  // units; -1 for never
        bool pressing;
        float retreatTime;
        uint64_t role;  // held by the owner; 0 for none
        int32_t level;
    } cases[] = {
        {"neither: sight is lost", -1, false, 20.0f, 0, 3},
        {"a reaction 599 units ago", 599, false, 20.0f, 0, 2},
        {"a reaction 600 units ago", 600, false, 20.0f, 0, 3},
        {"pressing with no role", -1, true, 20.0f, 0, 3},
        {"pressing within its own retreat wait", -1, true, 40.0f, 0, 2},
        {"pressing in the first pursuit role", -1, true, 20.0f, 0xbeba0bd0cbfa9676, 2},
        {"pressing in the second pursuit role", -1, true, 20.0f, 0x21b06238fc4153dd, 2},
        {"a role alone keeps no one who is not pressing", -1, false, 20.0f, 0xbeba0bd0cbfa9676, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActorCoordinator* group = Character::GetCoordinator(&owner_);
        ASSERT_NE(group, nullptr);
        if (c.role != 0) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(group, &owner_, c.role, 0));
        }
        // With a wait of 40 the stamps, 30 units old, are still inside it and the pressing entry
        // stays alerted. With 20 they are outside it and a role is needed.
        GetSharedSettingsRecord()->retreatTime = c.retreatTime;
        owner_.lastReactionStamp = c.reactionAgo < 0 ? kNeverTime : Now() - Units(c.reactionAgo);
        ScriptedEntry entry;
        Start(&entry, 2);
        AlertAndSee(&entry);
        entry.mode = 0;
        entry.pressing = c.pressing;
        entry.LastAccepted = Now() - Units(30);
        entry.Perception.lastPositionStamp = Now() - Units(30);
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.level);
        // A role left with the owner would carry over into the next case and hold a sight that the
        // case expects to be lost.
        if (c.role != 0) ActorCoordinator::DropRole(group, &owner_, c.role);
    }
    owner_.lastReactionStamp = kNeverTime;
    // The owner leaves its group while the registry still holds it; only then is the registry
    // emptied.
    Character::LeaveCoordinator(&owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
}

TEST_F(StateTest, TheAlertKindIsTwoInModeOneElseTwelve) {
    for (const auto& [mode, kind] : {std::pair{1, 2}, std::pair{0, 12}, std::pair{3, 12}}) {
        ScriptedEntry entry;
        // The mode is forced before the entry starts, so the alert state is entered under the same
        // mode that it is later asked about.
        entry.mode = mode;
        Start(&entry, 2);
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetModeKind(), kind) << "mode " << mode;
    }
}

// Four parts share this test: the common radius, a radius of the subject's own, the countdown to
// standing down, and a group role that stops the countdown. The distance test is strict, so a
// subject exactly at the radius does not raise the suspicion.
TEST_F(StateTest, ASuspicionChecksItsRadiusOnceAndCountsDownOnlyForPlainOwners) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    const float radius = GetSharedSettingsRecord()->suspectRadius;
    struct Case {
        const char* what;
        float distance;
        bool checkOnce;
        int32_t level;
    } cases[] = {
        {"inside the radius", radius * 0.5f, true, 2},
        {"outside the radius", radius * 2.0f, true, 1},
        {"at the radius, which is not closer", radius, true, 1},
        {"the check was made already", radius * 0.5f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        subject_.transform.position = Vec4{c.distance, 0.0f, 0.0f, 1.0f};
        owner_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        KnowledgeEntryA entry;
        Start(&entry, 1);
        auto* state = dynamic_cast<SuspectState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        // The complement of the flag is computed as an int, so it is cast back to the width of the
        // flags. The other bits are kept.
        if (!c.checkOnce) state->flags &= static_cast<uint8_t>(~SuspectState::kCheckRadiusOnce);
        entry.Perception.flags |= PerceptionRecord::kReportedFromDescriptor;
        // Half a level does not alert by itself, as the row whose check was already made shows by
        // staying at 1. Any rise to 2 in this loop therefore comes from the radius check.
        entry.Awareness.SetForcedLevel(0.5f, &entry);
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.level);
    }
    subject_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};

    // A subject that is a character with a radius of its own is checked against that radius.
    class FarSeenCharacter : public Character {
    public:
        // The argument is the common radius from the settings, and the answer replaces it for this
        // subject. At four times the common radius, a subject standing at twice that radius is
        // inside; a plain character at the same place is outside.
        float GetSightRadius(float common) const override { return common * 4.0f; }
    };
    FarSeenCharacter farSeen;
    Character plain;
    // The cast gives both list elements the same type. Without it the list would mix two pointer
    // types and the loop would not compile.
    for (Character* actor : {static_cast<Character*>(&farSeen), &plain}) {
        actor->transform.position = Vec4{radius * 2.0f, 0.0f, 0.0f, 1.0f};
        KnowledgeEntryA entry;
        Start(&entry, 1);
        entry.Perception.subjectHandle = actor->GetHandle();
        entry.Perception.flags |= PerceptionRecord::kReportedFromDescriptor;
        entry.Awareness.SetForcedLevel(0.5f, &entry);
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), actor == &farSeen ? 2 : 1);
    }

    // Mode 1 and kind 8 suspicions never count down; a plain one does.
    clock_.elapsed = Units(100);
    // The numbers are mode, kind and expected level. With 100 units passing per update the plain
    // suspicion runs out and stands down to level 4, while mode 1 or kind 8 alone keeps it at 1.
    for (const auto& [mode, kind, level] : {std::tuple{1, 0, 1}, std::tuple{0, 8, 1}, std::tuple{0, 0, 4}}) {
        ScriptedEntry entry;
        entry.mode = mode;
        Start(&entry, 1);
        entry.Kind = kind;
        entry.Update();
        // The kind is written again because the first update has derived it anew from the subject;
        // without this the second update would no longer run as kind 8.
        entry.Kind = kind;
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), level) << "mode " << mode << " kind " << kind;
    }

    // Nor does the suspicion of an owner its group keeps suspecting.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(&owner_);
    ASSERT_TRUE(
        ActorCoordinator::TakeRole(Character::GetCoordinator(&owner_), &owner_, 0xcefe7301d3f21707, 0));
    // This entry is as plain as the one that stood down above, and the clock still passes 100
    // units per update. The role its owner holds is the only difference that can keep it at 1.
    KnowledgeEntryA held;
    Start(&held, 1);
    held.Update();
    held.Update();
    EXPECT_EQ(held.CurrentState()->GetLevel(), 1);
    Character::LeaveCoordinator(&owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    // The countdown part left a large elapsed time on the fixture's clock, which is put back once
    // no more updates follow.
    clock_.elapsed = 0;
}

// The wait ends at 900 units inclusive: an update at 899 leaves the point where it was, and one at
// 900 starts to move it. From then on the point gains a velocity and closes in over many updates
// instead of jumping to the subject.
TEST_F(StateTest, StandingDownMovesItsPointTowardsTheSubjectAfter900Units) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    subject_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    KnowledgeEntryA entry;
    Start(&entry, 4);
    auto* state = dynamic_cast<StandDownState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    // A small step of a tenth of a unit keeps the first move partial, so the point can be caught
    // strictly between 0 and 10.
    clock_.elapsed = Units(1) / 10;
    Advance(899);
    entry.Update();
    EXPECT_FLOAT_EQ(state->Point.x, 0.0f) << "not before 900 units";
    Advance(1);
    entry.Update();
    EXPECT_GT(state->Point.x, 0.0f);
    EXPECT_LT(state->Point.x, 10.0f);
    EXPECT_GT(state->PointVelocity.x, 0.0f);
    const float first = state->Point.x;
    // Fifty updates of a tenth of a unit add up to 5 units of elapsed time. The point must be
    // nearer by then, and the bound below allows it to pass the subject by no more than a
    // thousandth.
    for (int32_t i = 0; i < 50; ++i) entry.Update();
    EXPECT_GT(state->Point.x, first) << "it keeps closing in";
    EXPECT_LT(state->Point.x, 10.0f + 1e-3f);
    clock_.elapsed = 0;
    subject_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The same record is handed to a state of each level. Watching takes position and levels, alerted
// and searching take the position only, and suspecting and standing down take neither. The meter
// is fed in all five cases, so a record that a state ignores can still raise the entry later.
TEST_F(StateTest, EachLevelTakesAnArrivingRecordItsOwnWay) {
    struct Case {
        int32_t level;
        bool positionTaken;
        bool levelsTaken;  // the sight and hearing levels the record names
    } cases[] = {
        {0, true, true}, {1, false, false}, {2, true, false}, {3, true, false}, {4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KnowledgeEntryA entry;
        Start(&entry, c.level);
        // The clock moves on after the entry has started, so a meter stamp equal to now can only
        // come from the record.
        Advance(1);
        TrackedRecordB record;
        record.perception.subjectHandle = subject_.GetHandle();
        record.perception.lastPosition.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        record.flags = TrackedRecordB::kSeen | TrackedRecordB::kHeard | TrackedRecordB::kReports;
        record.flags2 = TrackedRecordB::kOwnReportedPosition;
        record.reportedPosition.transform.position = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
        record.Stamp(Now());
        entry.CurrentState()->DescriptorArrived(&record);
        EXPECT_EQ(entry.Awareness.Stamps[2], Now()) << "every level feeds the meter";
        // Comparing floats with equality is right here, because the position is either copied
        // unchanged or not touched. The result is then matched against the expected yes or no.
        EXPECT_EQ(entry.Perception.lastPosition.transform.position.x == 3.0f, c.positionTaken);
        EXPECT_EQ(entry.Perception.reportedPosition.transform.position.x == 7.0f, c.positionTaken)
            << "a position taken brings its report";
        EXPECT_EQ(entry.SightLevel == 2, c.levelsTaken);
        EXPECT_EQ(entry.HearLevel == 5, c.levelsTaken);
    }
}

// A sight record is split differently from the record in the test above. Here a searching entry
// takes the sight level and leaves the position, and an alerted one does the reverse.
TEST_F(StateTest, ASightRecordGivesItsPositionOrItsSightLevelByTheLevel) {
    struct Case {
        int32_t level;
        bool positionTaken;
        bool sightLevelTaken;
    } cases[] = {{0, true, true}, {2, true, false}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KnowledgeEntryA entry;
        Start(&entry, c.level);
        Advance(1);
        TrackedRecordE sight;
        sight.firstHandle = subject_.GetHandle();
        sight.position.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        sight.modeBits = 3;  // in plain view: sight level 2
        sight.Stamp(Now());
        entry.CurrentState()->DescriptorArrived(&sight);
        EXPECT_EQ(entry.Perception.lastPosition.transform.position.x == 3.0f, c.positionTaken);
        EXPECT_EQ(entry.SightLevel == 2, c.sightLevelTaken);
    }
}

// A rise caused by the meter has no arriving record to take a value from, so the entry copies the
// value of the event stored in the meter. The request for level 0 only makes the starting state
// explicit.
TEST_F(StateTest, AWatchingEntryRisenByAFullMeterTakesTheStoredEventsValue) {
    KnowledgeEntryA entry;
    Start(&entry);
    entry.SwitchToLevel(0);
    entry.SyncRunner();
    AwarenessMeter& meter = entry.Awareness;
    meter.LastEvent.value = 0x5151;
    meter.LastEvent.Stamp(Now());
    meter.SetForcedLevel(AwarenessMeter::kFullLevel, &entry);
    entry.Update();
    EXPECT_EQ(entry.CurrentState()->GetLevel(), 2);
    EXPECT_EQ(entry.Perception.descriptorValue, 0x5151u);
}

// Levels 0 and 4 turn the meter's direct mode off and refresh the entry; levels 1, 2 and 3 turn it
// on. The sight and hearing levels are cleared on entering 0, 1 and 4 but kept on entering 2 and
// 3, where they still matter.
TEST_F(StateTest, EnteringALevelArmsTheMeterDirectOrNotAndClearsTheLevelsItStartsFromNothing) {
    struct Case {
        int32_t level;
        bool direct;
        bool levelsCleared;
        bool refreshed;  // the entry's refresh stamp becomes now
    } cases[] = {{0, false, true, true},
                 {1, true, true, false},
                 {2, true, false, false},
                 {3, true, false, false},
                 {4, false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        KnowledgeEntryA entry;
        Start(&entry);
        entry.SightLevel = 2;
        entry.HearLevel = 3;
        entry.LastRefresh = kInvalidTime;
        // Direct is set to the opposite of what is expected, and the levels and the refresh stamp
        // get values that entering would have to change. A state that did nothing on entering
        // would not pass by chance.
        entry.Awareness.Direct = c.direct ? 0 : 1;
        // For the first case the entry is already at level 0. The checks then hold only because a
        // request for the current level enters the state again and does not count as nothing to
        // do.
        entry.SwitchToLevel(c.level);
        entry.SyncRunner();
        EXPECT_EQ(entry.Awareness.Direct != 0, c.direct);
        EXPECT_EQ(entry.SightLevel == 0 && entry.HearLevel == 0, c.levelsCleared);
        EXPECT_EQ(entry.LastRefresh == Now(), c.refreshed);
    }
}

// The values rise from 0.2 for sight to 0.4 for hearing and 0.6 for status, and none is taken
// away. Each new answer therefore wins by being larger and not by being the only one left.
TEST_F(StateTest, AWatchNamesItsStimulusByTheMetersStrongestReason) {
    KnowledgeEntryA entry;
    Start(&entry);
    auto* state = dynamic_cast<WatchState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    AwarenessMeter& meter = entry.Awareness;
    EXPECT_EQ(state->GetStimulusKind(), 0) << "nothing perceived";
    meter.LastSight.Stamp(Now());
    meter.Sight[1] = 0.2f;
    EXPECT_EQ(state->GetStimulusKind(), 1);
    meter.HearingValue = 0.4f;
    EXPECT_EQ(state->GetStimulusKind(), 2);
    meter.StatusValue = 0.6f;
    EXPECT_EQ(state->GetStimulusKind(), 3);
}

// The limit is inclusive: a meter exactly at the full level is enough. The radius check is
// switched off first, so it cannot be what raises the entry.
TEST_F(StateTest, ASuspicionWhoseMeterIsExactlyFullIsAlertedAtOnce) {
    KnowledgeEntryA entry;
    Start(&entry, 1);
    auto* state = dynamic_cast<SuspectState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    state->flags = 0;  // no radius check to help
    entry.Awareness.SetForcedLevel(AwarenessMeter::kFullLevel, &entry);
    entry.Update();
    EXPECT_EQ(entry.CurrentState()->GetLevel(), 2);
    EXPECT_EQ(entry.LevelSince, Now());
}

// Standing down needs all of these together: the class flag on the subject, an event memory that
// does not allow the encounter, and a reported position. Every row but the two that stand down
// leaves out one of them.
TEST_F(StateTest, AFlaggedSubjectWhoseMemoryForbidsAnEncounterStandsTheAlertedOwnerDown) {
    Character subject;
    EventTracker memory;
    CharacterVariantA standIn;
    Character bound;
    EventTracker boundMemory;
    standIn.boundCharacter = bound.GetHandle();
    struct Case {
        const char* what;
        bool flagged;
        bool withMemory;
        bool allowed;
        bool throughBound;
        bool hasPosition;
        bool standsDown;
    } cases[] = {
        {"a flagged subject with a closed encounter", true, true, false, false, true, true},
        {"an unflagged subject", false, true, false, false, true, false},
        {"an encounter allowed", true, true, true, false, true, false},
        {"no event memory", true, false, false, false, true, false},
        {"a variant A stands in for its bound character", true, false, false, true, true, true},
        {"no position", true, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Character* who = c.throughBound ? &standIn : &subject;
        who->flags = c.flagged ? Character::kClassFlag : 0;
        subject.eventTracker = c.withMemory ? &memory : nullptr;
        bound.eventTracker = c.throughBound ? &boundMemory : nullptr;
        memory.encounterAllowed = boundMemory.encounterAllowed = c.allowed ? 1 : 0;
        KnowledgeEntryA entry;
        Start(&entry, 2);
        entry.Perception.subjectHandle = who->GetHandle();
        if (c.hasPosition)
            entry.Perception.flags |=
                PerceptionRecord::kPositionUpdated | PerceptionRecord::kReportedFromDescriptor;
        Advance(1);
        entry.Update();
        // Update may leave the change pending on the runner, so it is synchronised before Level is
        // read.
        entry.SyncRunner();
        EXPECT_EQ(entry.Level == 4, c.standsDown);
        if (c.standsDown) {
            EXPECT_EQ(entry.LevelSince, Now());
        }
    }
    // The memories are declared after the characters that point to them and are destroyed first,
    // so the pointers are cleared while both still exist.
    subject.eventTracker = bound.eventTracker = nullptr;
}

// Confirmed means that the owner's entry about the player has reached level 2; a suspicion at
// level 1 does not count. The entry under test is about another character, so the owner's whole
// knowledge is consulted and not just this entry.
TEST_F(StateTest, AnOwnerThatConfirmedThePlayerDoesNotStandDownFromAFlaggedSubject) {
    Character subject;
    EventTracker memory;
    subject.flags = Character::kClassFlag;
    subject.eventTracker = &memory;
    memory.encounterAllowed = 0;
    Character player;
    SetPlayerCharacter(&player);
    CharacterKnowledge knowledge;
    knowledge.Attach(owner_.GetHandle());
    owner_.knowledge = &knowledge;
    KnowledgeEntryA aboutPlayer;
    aboutPlayer.Initialise(owner_.GetHandle(), nullptr, 7);
    aboutPlayer.Perception.subjectHandle = player.GetHandle();
    knowledge.AppendEntry(&aboutPlayer);
    for (const auto& [playerLevel, standsDown] : {std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(playerLevel);
        // The entry about the player must be at its level before the other entry updates, since
        // that update reads it.
        aboutPlayer.SwitchToLevel(playerLevel);
        aboutPlayer.SyncRunner();
        KnowledgeEntryA entry;
        Start(&entry, 2);
        entry.Perception.subjectHandle = subject.GetHandle();
        entry.Perception.flags |=
            PerceptionRecord::kPositionUpdated | PerceptionRecord::kReportedFromDescriptor;
        Advance(1);
        entry.Update();
        entry.SyncRunner();
        EXPECT_EQ(entry.Level == 4, standsDown);
    }
    // Without a player there is no one to have confirmed.
    SetPlayerCharacter(nullptr);
    // The entry about the player is still at level 2, which blocked the stand-down a moment ago.
    // The result is 4 now because no player is set that it could be matched with.
    KnowledgeEntryA entry;
    Start(&entry, 2);
    entry.Perception.subjectHandle = subject.GetHandle();
    entry.Perception.flags |= PerceptionRecord::kPositionUpdated | PerceptionRecord::kReportedFromDescriptor;
    entry.Update();
    entry.SyncRunner();
    EXPECT_EQ(entry.Level, 4);
    // The container links to the entry, which is declared later and destroyed first. It is
    // unlinked before that, and the owner then lets go of the container.
    knowledge.UnlinkEntry(&aboutPlayer);
    owner_.knowledge = nullptr;
}

TEST_F(StateTest, LeavingTheAlertForgetsThePathPoint) {
    KnowledgeEntryA entry;
    Start(&entry, 2);
    // The flag is raised after the alert has been entered, so its clearing belongs to leaving the
    // state and not to entering it.
    entry.PathPointFlag = 1;
    entry.SwitchToLevel(3);
    entry.SyncRunner();
    EXPECT_EQ(entry.PathPointFlag, 0);
}

// A character that may not act now.
class DownedCharacter : public Character {
public:
    bool IsOutOfAction() const override { return true; }
};

// An entry that may pursue its subject, as the table tests of a pursuer answer.
class PursuingEntry : public ScriptedEntry {
public:
    bool MayPursue() const override { return true; }
    // Fills the caller's stamp and returns the same pointer. A contact stamp that stays invalid
    // means no contact, and then nothing holds the pursuit back.
    GameTime* StampC(GameTime* out) const override {
        *out = contactAt;
        return out;
    }
    GameTime contactAt = kInvalidTime;
};

// The limit is 300 units inclusive, for sight and hearing alike: 300 alerts and 301 does not. The
// subject must also be out of action, which the character used here always reports.
TEST_F(StateTest, AModeOneWatcherAlertsOnADownedSubjectSeenOrHeardWithin300Units) {
    struct Case {
        const char* what;
        int32_t stamp;  // the meter's stamp set: 2 seen, 5 heard; -1 none
        int64_t ago;    // units
        bool alerted;
    } cases[] = {
        {"seen just now", 2, 0, true},
        {"heard 300 units ago", 5, 300, true},
        {"seen 301 units ago", 2, 301, false},
        {"heard 301 units ago", 5, 301, false},
        {"neither", -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DownedCharacter downed;
        downed.transform.position = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
        ScriptedEntry entry;
        entry.mode = 1;
        Start(&entry);
        entry.Perception.subjectHandle = downed.GetHandle();
        // A source is set so that its removal can be seen. On an alert the entry drops it and
        // takes the subject's own present position, stamped now, in place of whatever a source had
        // told.
        entry.Perception.sourceHandle = owner_.GetHandle();
        if (c.stamp >= 0) entry.Awareness.Stamps[c.stamp] = Now() - Units(c.ago);
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.alerted ? 2 : 0);
        EXPECT_EQ(entry.Perception.sourceHandle.IsSet(), !c.alerted) << "the source is dropped";
        if (c.alerted) {
            EXPECT_FLOAT_EQ(entry.Perception.lastPosition.transform.position.x, 4.0f);
            EXPECT_EQ(entry.Perception.lastPositionStamp, Now());
        }
    }
}

// Hearing at the full value does not by itself decide between search and alert. With no argument
// and not near, a mode 1 watcher goes to level 3; either an argument on the stored event or a near
// sound makes it level 2.
TEST_F(StateTest, AModeOneWatcherHeardAtFullSearchesUnlessTheEventHadAnArgumentOrWasNear) {
    struct Case {
        const char* what;
        int32_t argument;
        uint8_t heardNear;
        int32_t level;
    } cases[] = {
        {"heard at full without an argument: searching", 0, 0, 3},
        {"an argument: alerted", 1, 0, 2},
        {"heard near: the meter is full, alerted", 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEntry entry;
        entry.mode = 1;
        Start(&entry);
        AwarenessMeter& meter = entry.Awareness;
        meter.LastEvent.value = 0x77;
        meter.LastEvent.eventArg = c.argument;
        meter.LastEvent.Stamp(Now());
        meter.Stamps[5] = Now();
        meter.HearingValue = AwarenessMeter::kFullLevel;
        meter.MaxHearingClass = 2;
        meter.HeardNear = c.heardNear;
        entry.Update();
        EXPECT_EQ(entry.CurrentState()->GetLevel(), c.level);
        if (c.level == 2) {
            EXPECT_EQ(entry.Perception.descriptorValue, 0x77u) << "an alert takes the stored event's value";
        }
    }
}

// Entering the state leaves the cached bit clear; the first update looks the answer up and sets
// it. The test expects the state object to be unchanged after the update, since the pointer taken
// earlier is read once more.
TEST_F(StateTest, ASuspicionCachesItsOwnersEventFlagOnItsFirstUpdate) {
    KnowledgeEntryA entry;
    Start(&entry, 1);
    auto* state = dynamic_cast<SuspectState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->flags & SuspectState::kEventFlagCached, 0);
    entry.Update();
    ASSERT_EQ(entry.CurrentState(), state);
    EXPECT_NE(state->flags & SuspectState::kEventFlagCached, 0)
        << "a subject the post keeps nothing of is flagged";
}

// Each of the two position bits alone is not enough. A variant-D subject is refused even with
// both.
TEST_F(StateTest, AnAlertSeesItsSubjectOnlyAtAPositionADescriptorReported) {
    CharacterVariantD variantD;
    constexpr uint8_t kBoth = PerceptionRecord::kPositionUpdated | PerceptionRecord::kReportedFromDescriptor;
    struct Case {
        const char* what;
        uint8_t flags;
        bool variantDSubject;
        bool seen;
    } cases[] = {
        {"a reported position", kBoth, false, true},
        {"a position no descriptor reported", PerceptionRecord::kPositionUpdated, false, false},
        {"a report without a position", PerceptionRecord::kReportedFromDescriptor, false, false},
        {"a variant-D subject is not seen so", kBoth, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEntry entry;
        entry.mode = 0;
        Start(&entry, 2);
        if (c.variantDSubject) entry.Perception.subjectHandle = variantD.GetHandle();
        entry.Perception.flags |= c.flags;
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        Advance(1);
        // The state's own update is called directly, so the flags set above reach it as they are.
        // The clock has moved since entering, so LastSeen equals now only if this very call saw
        // the subject.
        state->Update();
        EXPECT_EQ(state->LastSeen == Now(), c.seen);
    }
}

TEST_F(StateTest, AnOwnerWithASightRecordSeesOnlyWhereItsCurveReachesTheThreshold) {
    // Falls from 1 at the owner to 0 at twice the tier's sight distance.
    const CurvePoint points[] = {{0.0f, 1.0f}, {2.0f, 0.0f}};
    // The curve is read at the distance divided by the tier's sight distance. At 12 with a tier
    // distance of 10 that is 1.2, which gives 0.4 and fails a threshold of 0.5. At 10 it is 1.0
    // and gives exactly 0.5, which passes. With a tier distance of 20, the same 12 reads 0.6 and
    // gives 0.7.
    const Curve curve{points, 2};
    PerceptionProfile record{};
    record.sightCurve = &curve;
    struct Case {
        const char* what;
        bool hasRecord;
        Vec4 at;  // the entry's position; the owner stands at the origin
        float tierDistance;
        float threshold;
        bool seen;
    } cases[] = {
        {"no sight record sees at any distance", false, {0.0f, 30.0f, 0.0f, 1.0f}, 10.0f, 0.5f, true},
        {"below the threshold", true, {0.0f, 0.0f, 12.0f, 1.0f}, 10.0f, 0.5f, false},
        {"at the threshold, at the tier distance", true, {6.0f, 0.0f, 8.0f, 1.0f}, 10.0f, 0.5f, true},
        {"above the threshold", true, {0.0f, 4.0f, 0.0f, 1.0f}, 10.0f, 0.5f, true},
        {"a longer tier distance reads the curve nearer", true, {0.0f, 0.0f, 12.0f, 1.0f}, 20.0f, 0.5f, true},
        {"a tier without a sight distance confirms nothing",
         true,
         {0.0f, 4.0f, 0.0f, 1.0f},
         0.0f,
         0.0f,
         false},
    };
    // With the owner at the origin, the length of the entry's position is the distance: {6, 0, 8}
    // is exactly 10.
    owner_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TierRecord4 tier{};
        tier.sightDistance = c.tierDistance;
        SetTierRecord4(0, &tier);
        record.sightThreshold = c.threshold;
        owner_.perceptionProfile = c.hasRecord ? &record : nullptr;
        ScriptedEntry entry;
        entry.mode = 0;
        Start(&entry, 2);
        AlertAndSee(&entry);
        entry.Perception.lastPosition.transform.position = c.at;
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        // The entering mark must still be set here, or the later check that the update cleared it
        // would prove nothing.
        ASSERT_NE(state->flags & AlertState::kEntered, 0);
        Advance(1);
        state->Update();
        EXPECT_EQ(state->LastSeen == Now(), c.seen);
        EXPECT_EQ(state->flags & AlertState::kEntered, 0) << "an update is no longer the entering one";
    }
    owner_.perceptionProfile = nullptr;
    // The tier record is local to the loop, and the profile and its curve are local to the test,
    // so both pointers are taken back before the test ends.
    SetTierRecord4(0, nullptr);
}

TEST_F(StateTest, AVariantDOwnerGivesADownedSubjectAReactDeadlineOnce) {
    CharacterVariantD watcher;
    // This owner is not the fixture's, so it is lent the fixture's clock and event post. Its
    // entries are set up through Initialise because the owner differs from case to case.
    watcher.clock = &clock_;
    watcher.registryEntry = owner_.registryEntry;
    DownedCharacter downed;
    Character able;
    struct Case {
        const char* what;
        Character* owner;
        Character* subject;
        bool deadline;
    } cases[] = {
        {"a variant-D owner and a downed subject", &watcher, &downed, true},
        {"an able subject", &watcher, &able, false},
        {"a plain owner", &owner_, &downed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEntry entry;
        entry.mode = 0;
        entry.Initialise(c.owner->GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = c.subject->GetHandle();
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        AlertAndSee(&entry);  // sight is not lost, so the update goes on to the deadline
        entry.LastAccepted = entry.Perception.lastPositionStamp = Now();
        entry.ReactDeadline = kInvalidTime;
        entry.CurrentState()->Update();
        if (!c.deadline) {
            EXPECT_EQ(entry.ReactDeadline, kInvalidTime);
            continue;
        }
        // The deadline is checked as a range, from half a unit to one and a half units ahead,
        // because its exact value is not fixed.
        EXPECT_GE(entry.ReactDeadline, Now() + Units(1) / 2);
        EXPECT_LE(entry.ReactDeadline, Now() + Units(3) / 2);
        const GameTime first = entry.ReactDeadline;
        // One unit later a newly drawn deadline would lie between 1.5 and 2.5 units after the
        // first update, past nearly all of the first range. An unchanged value therefore shows
        // that the deadline was not drawn again.
        Advance(1);
        entry.CurrentState()->Update();
        EXPECT_EQ(entry.ReactDeadline, first) << "a deadline once set stands";
    }
}

// Following means taking the subject's present place as the last known position, stamped now. With
// a far distance of 3, a move of 2 is only followed, while a move of 5 is followed and also marked
// as lost. A contact up to 75 units ago, a blocked owner or a marked subject stops the following
// altogether.
TEST_F(StateTest, AModeThreePursuerFollowsItsSubjectAndLosesItOnAFarMove) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    GetSharedSettingsRecord()->pursuitFlag = 1;
    GetSharedSettingsRecord()->farDistance = 3.0f;
    Character runner;
    struct Case {
        const char* what;
        int32_t mode;
        WorldEntity* subject;
        float x;  // where the subject stands now; it was last known at the origin
        bool followed;
        bool lost;
        int32_t pending;       // the level the runner is asked for; -1 for none
        int64_t contactAgo;    // units; -1 for never
        bool blocked = false;  // the owner's reaction-blocked bit
        bool marked = false;   // the subject's controller marks it
    } cases[] = {
        {"a short move is followed", 3, &runner, 2.0f, true, false, -1, -1},
        {"a far move is followed and lost", 3, &runner, 5.0f, true, true, -1, -1},
        {"mode 0 does not follow", 0, &runner, 5.0f, false, false, -1, -1},
        {"a subject that is no character is searched for", 3, &subject_, 5.0f, false, false, 3, -1},
        {"a contact 75 units ago holds the pursuit", 3, &runner, 2.0f, false, false, -1, 75},
        {"a contact 76 units ago does not", 3, &runner, 2.0f, true, false, -1, 76},
        {"a reaction-blocked owner does not follow", 3, &runner, 5.0f, false, false, -1, -1, true},
        {"a marked subject is not followed", 3, &runner, 5.0f, false, false, -1, -1, false, true},
    };
    AttachedStateB mark;
    mark.markByte = AttachedStateB::kMarked;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.subject->transform.position = Vec4{c.x, 0.0f, 0.0f, 1.0f};
        owner_.knowledgeFlagWord = c.blocked ? kReactionBlockedFlag : 0;
        c.subject->attachedState = c.marked ? &mark : nullptr;
        PursuingEntry entry;
        entry.mode = c.mode;
        entry.contactAt = c.contactAgo < 0 ? kInvalidTime : Now() - Units(c.contactAgo);
        Start(&entry, 2);
        HistoryRecord records[4];
        HistoryLog history;
        HistoryLog::Init(&history, records, 4);
        // The log is attached after the entry has started, so the change into the alert is not in
        // it and a count of 1 can only be the position record.
        entry.History = &history;
        entry.Perception.subjectHandle = c.subject->GetHandle();
        AlertAndSee(&entry);
        entry.Perception.lastPosition.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        // The old stamp is 5 units back, which makes a position taken during this update
        // recognisable by its new one.
        entry.Perception.lastPositionStamp = Now() - Units(5);
        entry.LastAccepted = Now();
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        state->Update();
        EXPECT_EQ(entry.Perception.lastPositionStamp == Now(), c.followed);
        EXPECT_EQ(history.Count == 1 && records[0].Kind == HistoryRecord::kPosition, c.followed)
            << "the position history hook runs before the position is taken";
        if (c.followed) {
            EXPECT_FLOAT_EQ(entry.Perception.lastPosition.transform.position.x, c.x);
        }
        EXPECT_EQ(state->LostSince == Now(), c.lost);
        // The state is updated without synchronising the runner, so a requested level is still
        // pending and can be read. No pending switch means that the state asked for nothing.
        EXPECT_EQ(
            entry.Runner.GetPendingSwitch() != nullptr ? AwarenessStates::LevelOfRunner(&entry.Runner) : -1,
            c.pending);
    }
    owner_.knowledgeFlagWord = 0;
    // The mark is declared after the runner and is destroyed first, so the runner must not keep
    // pointing to it.
    runner.attachedState = nullptr;
    subject_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
}

// Following updates the entry and, when the entry has a key, the group's shared record as well.
// The shared record gets the new place but the stamp that the entry had before this update, here 5
// units old.
TEST_F(StateTest, APursuerReportsWhereItFindsItsSubjectToTheGroupsRecordWithItsOldStamp) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    auto table = std::make_unique<RelationTable>();
    RelationTable::Init(table.get(), nullptr);
    Character runner;
    runner.transform.position = Vec4{4.0f, 0.0f, 1.0f, 1.0f};
    IndexedHandle key;
    SharedSubjectRecord* record = RelationTable::CreateRecord(table.get(), runner.GetHandle(), &key);
    ASSERT_NE(record, nullptr);
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "with the group's key" : "without a key");
        // The stamp is zeroed for each pass, so the pass without a key can show that the shared
        // record was left alone.
        record->reportedStamp = 0;
        PursuingEntry entry;
        entry.mode = 3;
        Start(&entry, 2);
        entry.Perception.subjectHandle = runner.GetHandle();
        AlertAndSee(&entry);
        if (keyed) entry.IndexKey = key;
        const GameTime lastStamp = Now() - Units(5);
        entry.Perception.lastPositionStamp = lastStamp;
        entry.LastAccepted = Now();
        entry.CurrentState()->Update();
        EXPECT_EQ(entry.Perception.lastPositionStamp, Now()) << "followed either way";
        EXPECT_EQ(record->reportedStamp, keyed ? lastStamp : 0);
        if (keyed) {
            EXPECT_FLOAT_EQ(record->reportedPosition.x, 4.0f);
        }
    }
    // The record's lock is given back: another report takes it again.
    EXPECT_TRUE(SharedSubjectRecord::ReportPosition(key, Vec4{9.0f, 0.0f, 0.0f, 1.0f}, Now()));
    EXPECT_FLOAT_EQ(record->reportedPosition.x, 9.0f);
    // A lock word of zero means that nobody holds the record. One still held would keep later
    // reports out.
    EXPECT_EQ(record->lockWord, 0u);
    // A key naming no table, or a record that is gone, reports nothing.
    EXPECT_FALSE(SharedSubjectRecord::ReportPosition(IndexedHandle{}, Vec4{}, Now()));
    // Clearing the table removes the record while the key is still around. The old key must then
    // be refused and not resolve to a dead record.
    RelationTable::Clear(table.get());
    EXPECT_FALSE(SharedSubjectRecord::ReportPosition(key, Vec4{}, Now()));
}

// Kinds 2 and 3 need a recent sound to keep sight. A partial sight keeps it only during the first
// part of a pursuit: with a pursuit time of 20, a state entered 1 unit ago holds and one entered
// 21 units ago goes to level 3.
TEST_F(StateTest, KindsTwoAndThreeNeedASoundAndAPartialSightAFreshPursuit) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    GetSharedSettingsRecord()->pursuitTime = 20.0f;
    struct Case {
        const char* what;
        int32_t kind;
        bool heard;
        bool partialSight;
        int64_t enteredAgo;  // units
        int32_t level;
    } cases[] = {
        {"kind 2 heard lately keeps sight", 2, true, false, 1, 2},
        {"kind 3 heard lately keeps sight", 3, true, false, 1, 2},
        {"kind 2 unheard searches", 2, false, false, 1, 3},
        {"partial sight in a fresh pursuit keeps sight", 0, false, true, 1, 2},
        {"partial sight past the pursuit time searches", 0, false, true, 21, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEntry entry;
        Start(&entry, 2);
        entry.mode = 0;
        AlertAndSee(&entry);
        // The kind survives because only the state is updated below; the entry's own update would
        // derive it from the subject again.
        entry.Kind = c.kind;
        // Both stamps are now, so none of the age rules can be the reason for a lost sight in this
        // test.
        entry.LastAccepted = Now();
        entry.Perception.lastPositionStamp = Now();
        if (c.heard) entry.Awareness.Stamps[5] = Now();
        if (c.partialSight) entry.Flags2 |= KnowledgeEntry::kF2PartialSight;
        auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
        ASSERT_NE(state, nullptr);
        state->EnteredAt = Now() - Units(c.enteredAgo);
        state->Update();
        EXPECT_EQ(AwarenessStates::LevelOfRunner(&entry.Runner), c.level);
    }
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
}

// An owner whose fallback tracked entity is the one a test names.
class TrackingOwner : public Character {
public:
    // An empty handle means that the owner tracks nothing. The test switches between that and the
    // subject to open and close the way back to the alert.
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = tracked;
        return out;
    }
    EntityHandle tracked;
};

TEST_F(StateTest, AFullSearchIsAlertedAgainOnlyWhileTheOwnerTracksAFallbackEntity) {
    TrackingOwner owner;
    owner.clock = &clock_;
    owner.registryEntry = owner_.registryEntry;
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking);
        owner.tracked = tracking ? subject_.GetHandle() : EntityHandle{};
        KnowledgeEntryA entry;
        entry.Initialise(owner.GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject_.GetHandle();
        entry.SwitchToLevel(3);
        entry.SyncRunner();
        entry.Awareness.LastEvent.value = 0x5151;
        entry.Awareness.LastEvent.Stamp(Now());
        entry.Awareness.SetForcedLevel(AwarenessMeter::kFullLevel, &entry);
        // Zero is a value the rise would overwrite, so the check can tell a stamped rise from an
        // entry left alone.
        entry.LevelSince = 0;
        Advance(1);
        entry.CurrentState()->Update();
        EXPECT_EQ(AwarenessStates::LevelOfRunner(&entry.Runner), tracking ? 2 : 3);
        EXPECT_EQ(entry.LevelSince, tracking ? Now() : 0) << "the time of the rise";
        EXPECT_EQ(entry.Perception.descriptorValue == 0x5151u, tracking) << "the stored event's value";
    }
}

// The limit is strict: 150 units low keeps the search and 151 ends it. The window is counted from
// the first update that finds the meter low, not from entering the state, hence the extra update
// before the clock moves.
TEST_F(StateTest, ASearchLowForMoreThan150UnitsReturnsToWatchingWithinItsOwnUpdate) {
    for (const auto& [lowFor, level] : {std::pair{150, 3}, std::pair{151, 0}}) {
        SCOPED_TRACE(lowFor);
        KnowledgeEntryA entry;
        Start(&entry, 3);
        entry.CurrentState()->Update();  // the low window opens
        Advance(lowFor);
        // This update can replace the state it runs in, since it synchronises the runner itself. A
        // state pointer kept from before the call must not be relied on afterwards, so the checks
        // go through the entry.
        entry.CurrentState()->Update();
        EXPECT_EQ(entry.Level, level) << "the runner is synchronised at once";
        if (level == 0) {
            EXPECT_EQ(entry.LevelSince, Now());
        }
    }
}

// The status is active when its report is newer than its threshold, and it covers the entry when
// that threshold is at or after the entry's status stamp. With a threshold 10 units ago, entry
// stamps 20 and 10 units ago are covered and one 8 units ago is not. Both conditions are needed to
// forget the search.
TEST_F(StateTest, AGuardedSearchIsForgottenOnceItsOwnersActiveStatusCoversWhatItReported) {
    struct Case {
        const char* what;
        int64_t floorAgo;   // units: the status's threshold
        int64_t startAgo;   // units: the status's report; newer than the floor makes it active
        int64_t reportAgo;  // units: the entry's status stamp
        int32_t level;
    } cases[] = {
        {"active and covering the report", 10, 5, 20, 0},
        {"active, the threshold on the report", 10, 5, 10, 0},
        {"active, the report newer than the threshold", 10, 5, 8, 3},
        {"an inactive status", 10, 20, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedStatus status;
        TimedStatus::Init(&status);
        status.floorStamp = Now() - Units(c.floorAgo);
        status.current.stamp = Now() - Units(c.startAgo);
        owner_.timedStatus = &status;
        ScriptedEntry entry;
        entry.mode = 0;
        entry.guarded = true;
        Start(&entry, 3);
        entry.Perception.statusStamp = Now() - Units(c.reportAgo);
        entry.CurrentState()->Update();
        EXPECT_EQ(entry.Level, c.level);
        // The status lives for one pass of the loop, so the owner must let go of it before the
        // next.
        owner_.timedStatus = nullptr;
    }

    // Without a timed status nothing is forgotten.
    ScriptedEntry plain;
    plain.mode = 0;
    plain.guarded = true;
    Start(&plain, 3);
    plain.CurrentState()->Update();
    EXPECT_EQ(plain.Level, 3);
}

// An entry whose engaged test a test sets.
class EngagedEntry : public KnowledgeEntry {
public:
    bool StateTestB() const override { return engaged; }
    bool engaged = false;
};

// A container whose primary entry is the one a test names.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    // Hands out whatever entry the test chose. The container does not own it, so the entry has to
    // stay alive as long as the owner may ask.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// When the owner's primary entry is confirmed at level 2, the guarded search ends and the owner's
// status threshold takes the entry's shared stamp. It moves from 10 units ago to 2 units ago. In
// the other cases both the level and the threshold stay as they were.
TEST_F(StateTest, AGuardedSearchOfAnOwnerWithAConfirmedPrimaryStampsItsStatusAndIsForgotten) {
    PrimaryKnowledge knowledge;
    EngagedEntry primary;
    primary.Initialise(owner_.GetHandle(), nullptr, 9);
    primary.Perception.subjectHandle = subject_.GetHandle();
    knowledge.primary = &primary;
    owner_.knowledge = &knowledge;
    TimedStatus status;
    TimedStatus::Init(&status);
    owner_.timedStatus = &status;
    struct Case {
        const char* what;
        int32_t primaryLevel;
        bool engaged;
        int32_t level;
    } cases[] = {
        {"a primary not confirmed", 1, false, 3},
        {"an engaged primary is not yet confirmed", 1, true, 3},
        {"a confirmed primary", 2, false, 0},
    };
    for (const auto& [what, primaryLevel, engaged, level] : cases) {
        SCOPED_TRACE(what);
        primary.engaged = engaged;
        // The primary entry is brought to its level before the search updates, because that update
        // reads the primary through the owner's container.
        primary.SwitchToLevel(primaryLevel);
        primary.SyncRunner();
        status.floorStamp = Now() - Units(10);
        ScriptedEntry entry;
        entry.mode = 0;
        entry.guarded = true;
        entry.sharedA = Now() - Units(2);
        Start(&entry, 3);
        entry.CurrentState()->Update();
        EXPECT_EQ(entry.Level, level);
        EXPECT_EQ(status.floorStamp, level == 0 ? Now() - Units(2) : Now() - Units(10));
    }
    owner_.timedStatus = nullptr;
    owner_.knowledge = nullptr;
}

// A held hearing value stays exactly 0.5 through an update, while one not held changes. One module
// holds it by itself and the role holds it under an ordinary module, but the module that never
// holds overrules the role.
TEST_F(StateTest, ASearchHoldsItsHearingWhileAHoldingModuleOrTheSearchHoldRoleKeepsIt) {
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    CoordinatorRegistry::Start(GetCoordinatorRegistry(), CoordinatorRegistry::kStartCount);
    Character::JoinCoordinator(&owner_);
    BehaviourModule module;
    owner_.activeModule = &module;
    // The clock has to report some elapsed time, so that a value nobody holds has a chance to
    // change.
    clock_.elapsed = Units(1);
    struct Case {
        const char* what;
        uint64_t moduleId;
        bool role;
        bool held;
    } cases[] = {
        {"the holding module", 0x917da9ed8f4c1811, false, true},
        {"another module", 0x1234, false, false},
        {"the search-hold role under another module", 0x1234, true, true},
        {"the role under the module that never holds", 0xb222584edc014215, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module.nameId = c.moduleId;
        ActorCoordinator* group = Character::GetCoordinator(&owner_);
        ASSERT_NE(group, nullptr);
        if (c.role) {
            ASSERT_TRUE(ActorCoordinator::TakeRole(group, &owner_, 0x2a0c89412e1d5910, 0));
        }
        KnowledgeEntryA entry;
        Start(&entry, 3);
        entry.Awareness.LastEvent.Stamp(Now() - Units(100));  // heard long ago
        entry.Awareness.HearingValue = 0.5f;
        entry.CurrentState()->Update();
        // Exact equality is meant: holding leaves the value untouched, so even a small decay
        // counts as not held.
        EXPECT_EQ(entry.Awareness.HearingValue == 0.5f, c.held);
        if (c.role) ActorCoordinator::DropRole(group, &owner_, 0x2a0c89412e1d5910);
    }
    clock_.elapsed = 0;
    owner_.activeModule = nullptr;
    Character::LeaveCoordinator(&owner_);
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// Both the state left and the state entered are logged under their name hashes, in that order. Two
// changes, from 0 to 2 and from 2 to 3, give two records, and the second begins where the first
// ended.
TEST_F(StateTest, EachLevelEnteredLogsTheStateLeftAndTheStateEntered) {
    KnowledgeEntryA entry;
    Start(&entry);
    HistoryRecord records[4];
    HistoryLog history;
    HistoryLog::Init(&history, records, 4);
    // Attached only now, so that entering the first state is not logged and the count below is
    // exactly two.
    entry.History = &history;
    for (int32_t level : {2, 3}) {
        entry.SwitchToLevel(level);
        entry.SyncRunner();
    }
    ASSERT_EQ(history.Count, 2);
    const uint64_t watch = AwarenessStates::ForLevel(0)->nameHash;
    const uint64_t alert = AwarenessStates::ForLevel(2)->nameHash;
    const uint64_t search = AwarenessStates::ForLevel(3)->nameHash;
    EXPECT_EQ(records[0].Kind, HistoryRecord::kTransition);
    EXPECT_EQ(records[0].ValueA, watch);
    EXPECT_EQ(records[0].ValueB, alert);
    EXPECT_EQ(records[1].ValueA, alert);
    EXPECT_EQ(records[1].ValueB, search);
}

// Taking a record, applying its position and moving the owner's threshold are decided separately.
// A status 5 units old replaces one 20 units old, and that older stamp becomes the threshold. The
// same status again is taken but moves nothing. If the owner's threshold, 3 units ago, is already
// later than the event, the record is ignored entirely.
TEST_F(StateTest, AWatcherTakesAStatusRecordOnlyWhenItIsNewerAndStampsItsStatusWithTheOldOne) {
    const GameTime before = Now() - Units(20);
    struct Case {
        const char* what;
        int64_t eventAgo;   // units
        int64_t floorAgo;   // units; -1 for a status never stamped
        // An event as old as the newest record, both 5 units, still updates the status but does
        // not bring its position, unless the entry is guarded.
        int64_t newestAgo;  // units: the entry's newest stamp; -1 for none
        bool guarded;
        bool taken;       // the record's stamp becomes the entry's kind-D stamp
        bool positioned;  // the record's position is applied
        GameTime statusStamp;
        GameTime floor;
    } cases[] = {
        {"a newer status", 5, -1, -1, false, true, true, Now() - Units(5), before},
        {"the same status", 20, -1, -1, false, true, false, before, kNeverTime},
        {"as old as the newest record", 5, -1, 5, false, true, false, Now() - Units(5), before},
        {"as old as the newest record, guarded", 5, -1, 5, true, true, true, Now() - Units(5), before},
        {"a status the owner's threshold covers", 5, 3, -1, false, false, false, before, Now() - Units(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimedStatus status;
        TimedStatus::Init(&status);
        if (c.floorAgo >= 0) status.floorStamp = Now() - Units(c.floorAgo);
        owner_.timedStatus = &status;
        ScriptedEntry entry;
        entry.guarded = c.guarded;
        Start(&entry);
        entry.Perception.statusStamp = before;
        entry.Perception.lastPositionStamp = kInvalidTime;
        entry.LastAccepted = c.newestAgo < 0 ? kInvalidTime : Now() - Units(c.newestAgo);
        entry.KindDStamp = kInvalidTime;
        TrackedRecordD record;
        record.secondTarget = subject_.GetHandle();  // a status record needs its live second target
        record.eventStamp = Now() - Units(c.eventAgo);
        // The record carries two times. Its own stamp, now, ends up in KindDStamp, while the
        // event's earlier stamp goes into the status stamp, so the two checks below cannot be
        // confused.
        record.Stamp(Now());
        entry.CurrentState()->DescriptorArrived(&record);
        EXPECT_EQ(entry.KindDStamp == Now(), c.taken);
        EXPECT_EQ(entry.Perception.lastPositionStamp != kInvalidTime, c.positioned);
        EXPECT_EQ(entry.Perception.statusStamp, c.statusStamp);
        EXPECT_EQ(status.floorStamp, c.floor);
        owner_.timedStatus = nullptr;
    }
}

}  // namespace
