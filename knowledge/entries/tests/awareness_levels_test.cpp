/*
 * Drives knowledge entries through their awareness levels and checks where each one ends up. In
 * these tests 0 is watching, 1 suspecting, 2 alerted, 3 searching and 4 standing down. A test
 * starts an entry on the fixture's owner and subject, sets the fields or overridden answers its
 * case needs, then calls Update, Forget, ShouldForget or a Force method and reads the level or
 * flags. The shared settings record and the subject queue outlive a single test, so both are
 * cleared before each one, and tests that alter the fixture's owner or subject put them back.
 */
#include <gtest/gtest.h>

#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/actors/subject_queue.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "knowledge/events/event_post.h"

namespace {

class AwarenessLevelsTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        // The suspicion test below writes suspectTime into this record and leaves it there, so
        // this reset keeps the value out of the next test.
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
        SubjectQueue::Clear();
    }
    void TearDown() override {
        // A test may leave the subject's handle queued, so the queue is emptied before the base
        // fixture is torn down.
        SubjectQueue::Clear();
        KnowledgeFixture::TearDown();
    }
    // Watching, from the start.
    void Watch(KnowledgeEntry* entry) {
        Start(entry);
        entry->SwitchToLevel(0);
        entry->SyncRunner();
    }
    // Reads the level from the current state object, not from the entry's Level field; the first
    // test checks both to show that they agree.
    int32_t LevelOf(const KnowledgeEntry& entry) const { return entry.CurrentState()->GetLevel(); }
};

TEST_F(AwarenessLevelsTest, AnEntryRisesOnAFullMeterLosesSightSearchesAndForgets) {
    KnowledgeEntryA entry;
    Watch(&entry);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 0) << "nothing perceived";

    entry.Awareness.SetForcedLevel(AwarenessMeter::kFullLevel, &entry);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 2) << "a full meter alerts at once";
    EXPECT_EQ(entry.Level, 2);
    EXPECT_EQ(entry.LevelSince, Now());
    EXPECT_NE(entry.Flags1 & KnowledgeEntry::kF1Noticed, 0);
    // Without this reset the forced full level would still stand at the next update, and the loss
    // of sight below could not be seen.
    EXPECT_EQ(entry.Awareness.ForcedLevel, 0.0f) << "entering resets the meter";

    // Never seen while alerted: sight is lost, and it searches.
    Advance(1);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 3);

    // The search ends only after more than 150 units of low awareness.
    entry.Update();
    // The clock has not moved since the search began, so the wait counts from there: at 150 units
    // the entry still searches, at 151 it watches again.
    Advance(150);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 3);
    Advance(1);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 0);
    EXPECT_EQ(entry.Level, 0);
}

TEST_F(AwarenessLevelsTest, ForcingALevelItHoldsChangesNothingAndKind12IsPostedNotForgotten) {
    KnowledgeEntryA entry;
    Start(&entry, 4);
    // Backdated by 10 units so that a needless restamp by ForceLevel4 would show; the entry
    // already holds level 4, so the stamp must survive. ForceLevel3 is a real change and moves it
    // to Now().
    entry.LevelSince = Now() - Units(10);
    entry.ForceLevel4(Now());
    EXPECT_EQ(entry.LevelSince, Now() - Units(10));
    entry.ForceLevel3(Now());
    EXPECT_EQ(LevelOf(entry), 3);
    EXPECT_EQ(entry.LevelSince, Now());

    entry.Kind = 12;
    entry.Forget(Now());
    EXPECT_EQ(LevelOf(entry), 3);
    EntityHandle posted;
    // For kind 12, Forget hands the subject's handle to the queue and leaves the level alone. Take
    // also removes the handle, so the count of 0 at the end proves that the second Forget, with
    // kind 1, posted nothing.
    ASSERT_TRUE(SubjectQueue::Take(&posted));
    EXPECT_EQ(posted, subject_.GetHandle());

    entry.Kind = 1;
    entry.Forget(Now());
    EXPECT_EQ(LevelOf(entry), 0) << "an entry that keeps no distance is forgotten";
    EXPECT_EQ(SubjectQueue::Count(), 0u);
}

TEST_F(AwarenessLevelsTest, ASuspicionCountsDownToStandingDownExceptForAVariantEOwner) {
    clock_.elapsed = Units(1);
    // The suspicion lasts two and a half ticks, and each update uses up one: 2.5, 1.5, 0.5, then
    // below zero on the third. The half tick keeps float rounding from deciding which update ends
    // it.
    GetSharedSettingsRecord()->suspectTime = 2.5f * static_cast<float>(kClockToSeconds * Units(1));
    KnowledgeEntryA entry;
    Start(&entry, 1);
    for (int32_t i = 0; i < 2; ++i) entry.Update();
    EXPECT_EQ(LevelOf(entry), 1);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 4);

    CharacterVariantE variant;
    variant.clock = &clock_;
    variant.team = kOwnerTeam;
    variant.registryEntry = &group_->post;
    KnowledgeEntryA held;
    held.Initialise(variant.GetHandle(), nullptr, 2);
    held.Perception.subjectHandle = subject_.GetHandle();
    held.SwitchToLevel(1);
    held.SyncRunner();
    // Ten ticks are four times the suspicion time set above, so a countdown that ran at all would
    // have left level 1 by now.
    for (int32_t i = 0; i < 10; ++i) held.Update();
    EXPECT_EQ(held.CurrentState()->GetLevel(), 1);
    variant.clock = GetEntityClock();
}

TEST_F(AwarenessLevelsTest, APairedSubjectKeepsSightFromBeingLostWhileItsPairHoldsIt) {
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t pairCounter;
        bool tagged;
        bool paired;
        int32_t level;
    } cases[] = {
        {"no pair: sight is lost", 0, 0, false, false, 3},
        {"a plain pair: sight is lost", 0, 0, false, true, 3},
        {"kind 7 without a pair: sight is lost", 7, 0, false, false, 3},
        {"kind 7 is not pursued through a pair", 7, 0, false, true, 2},
        {"a pair with its counter up", 0, 1, false, true, 2},
        {"a pair with the unfollowed tag", 0, 0, true, true, 2},
    };
    // Each pass builds its own subject and pair. The counter and the tag go on the pair, not the
    // subject, so they matter only in cases where pairHandle links the two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Character subject;
        Character pair;
        pair.engineCounterA = c.pairCounter;
        if (c.tagged) Entity::AddTag(&pair, 0xb763dedee31b4d0b);
        if (c.paired) subject.pairHandle = pair.GetHandle();
        KnowledgeEntryA entry;
        Start(&entry, 2);
        entry.Perception.subjectHandle = subject.GetHandle();
        Advance(1);
        entry.Kind = c.kind;  // the update derives it from the subject
        entry.Update();
        EXPECT_EQ(LevelOf(entry), c.level);
        // The pair is a local that dies with this pass, so the state held for it, such as the tag,
        // is dropped while the pointer is still valid.
        Entity::ForgetState(&pair);
    }
}

// An entry whose table answers as a test sets it.
class TableEntry : public KnowledgeEntry {
public:
    int32_t GetMode() const override { return mode; }
    bool StateTestA() const override { return tracked; }
    bool StateTestB() const override { return engaged; }
    bool StateTestD() const override { return confirmed; }
    bool StateTestF() const override { return overridden; }
    bool IsHolding() const override { return holding; }
    bool MayEngage() const override { return true; }
    // Answers a fixed age whatever the clock says. The result goes through out, and the same
    // pointer is returned, as StampC does too.
    GameTime* TimeSince(GameTime* out) const override {
        *out = age;
        return out;
    }
    GameTime* StampC(GameTime* out) const override {
        *out = stampC;
        return out;
    }
    bool StateTestC() const override { return active; }
    bool IgnoresDistance() const override { return ignoresDistance; }
    bool StateTestH() const override { return pressing; }
    bool IsAlerted() const override { return alerted; }
    // A new entry answers mode 1 and false to every settable question, so a case sets only what it
    // is about.
    int32_t mode = 1;
    bool active = false;
    bool ignoresDistance = false;
    bool pressing = false;
    bool alerted = false;
    bool tracked = false;
    bool engaged = false;
    bool confirmed = false;
    bool overridden = false;
    bool holding = false;
    GameTime age = 0;
    GameTime stampC = kInvalidTime;
};

TEST_F(AwarenessLevelsTest, AThreatIsForgottenByTheOwnersCoordinatorNavigationAndDisengagement) {
    EventPost post;
    // The overridden, confirmed kind-12 row forgets, and each of the five rows after it changes
    // one column of that row to show that the condition is required. The "mode 3" row and the one
    // below it likewise differ only in mode.
    struct Case {
        const char* what;
        int32_t mode;
        bool coordinated;
        bool classFlag;
        bool engaged;
        bool overridden;
        bool confirmed;
        int32_t kind;
        int64_t age;
        int64_t disengagedAgo;  // -1: never
        bool holding;
        bool forgets;
    } cases[] = {
        {"no coordinator", 1, false, false, true, false, false, 0, 0, -1, false, true},
        {"a class-flagged owner keeps it", 1, false, true, true, false, false, 0, 0, -1, false, false},
        {"mode 3 keeps it", 3, true, false, true, false, false, 0, 0, -1, false, false},
        {"engaged without a navigable position", 1, true, false, true, false, false, 0, 0, -1, false, true},
        {"overridden, confirmed kind 12, disengaged since", 1, true, false, true, true, true, 12, 40, 5,
         false, true},
        {"never disengaged", 1, true, false, true, true, true, 12, 40, -1, false, false},
        {"not older than 30 units", 1, true, false, true, true, true, 12, 20, 5, false, false},
        {"a holding entry", 1, true, false, true, true, true, 12, 40, 5, true, false},
        {"not kind 12", 1, true, false, true, true, true, 0, 40, 5, false, false},
        {"not confirmed", 1, true, false, true, true, false, 12, 40, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner_.registryEntry = c.coordinated ? &post : nullptr;
        owner_.flags = c.classFlag ? Character::kClassFlag : 0;
        // Turns the -1 of the table into NeverStamp. In the forgetting row the entry is 40 units
        // old and the disengagement 5 units old, so it came after the entry's time began.
        post.disengagedTime = c.disengagedAgo < 0 ? NeverStamp : Now() - Units(c.disengagedAgo);
        TableEntry entry;
        entry.mode = c.mode;
        entry.engaged = c.engaged;
        entry.overridden = c.overridden;
        entry.confirmed = c.confirmed;
        entry.holding = c.holding;
        entry.age = Units(c.age);
        Start(&entry, 2);
        entry.Kind = c.kind;
        EXPECT_EQ(entry.ShouldForget(), c.forgets);
    }
    // The owner may still point at post, a local that is gone before TearDown runs, so the pointer
    // is cleared here.
    owner_.registryEntry = nullptr;
    owner_.flags = 0;
}

// Sight newer than 600 units sets the flag even after a move of 5. From 600 on, the flag can only
// be kept: a move of 0.5 keeps it, 1.5 clears it, and an entry that was not still does not become
// so.
TEST_F(AwarenessLevelsTest, AStillSubjectIsOneSeenLatelyOrNotMovedFromItsPosition) {
    struct Case {
        const char* what;
        bool tracked;
        int32_t kind;
        int64_t seenAgo;
        float moved;
        bool wasStill;
        bool still;
    } cases[] = {
        {"untracked", false, 7, 0, 0.0f, true, false},
        {"not kind 7", true, 0, 0, 0.0f, true, false},
        {"seen lately", true, 7, 599, 5.0f, false, true},
        {"seen long ago, not moved", true, 7, 600, 0.5f, true, true},
        {"seen long ago and moved", true, 7, 600, 1.5f, true, false},
        {"seen long ago, not moved, never still", true, 7, 600, 0.5f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableEntry entry;
        entry.mode = 0;
        entry.tracked = c.tracked;
        Start(&entry);
        entry.stampC = Now() - Units(c.seenAgo);
        entry.Perception.lastPosition.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        subject_.transform.position = Vec4{c.moved, 0.0f, 0.0f, 1.0f};
        if (c.wasStill) entry.Perception.flags |= PerceptionRecord::kStill;
        entry.Kind = c.kind;  // the update derives it from the subject afterwards
        entry.Update();
        EXPECT_EQ((entry.Perception.flags & PerceptionRecord::kStill) != 0, c.still);
    }
    subject_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Mode 1 outranks the other answers: it sends both a confirmed kind-7 entry and one that ignores
// distance back to level 0. Outside mode 1, pressing holds level 2 unless the entry is also
// alerted.
TEST_F(AwarenessLevelsTest, ForgettingReturnsToWatchingOrStandsDownAnEntryThatKeepsItsDistance) {
    struct Case {
        const char* what;
        int32_t kind;
        int32_t mode;
        bool confirmed;
        bool active;
        bool ignoresDistance;
        bool pressing;
        bool alerted;
        int32_t level;
    } cases[] = {
        {"a plain entry watches again", 0, 0, false, false, false, false, false, 0},
        {"kind 7 keeps a confirmed subject", 7, 0, true, false, false, false, false, 2},
        {"kind 7 keeps an active subject", 7, 3, false, true, false, false, false, 2},
        {"kind 7 in mode 1 forgets it all the same", 7, 1, true, false, false, false, false, 0},
        {"an entry keeping its distance stands down", 0, 0, false, false, true, false, false, 4},
        {"in mode 1 it watches again", 0, 1, false, false, true, false, false, 0},
        {"a pressing entry keeps its level", 0, 0, false, false, true, true, false, 2},
        {"unless it is alerted", 0, 0, false, false, true, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableEntry entry;
        entry.mode = c.mode;
        entry.confirmed = c.confirmed;
        entry.active = c.active;
        entry.ignoresDistance = c.ignoresDistance;
        entry.pressing = c.pressing;
        entry.alerted = c.alerted;
        Start(&entry, 2);
        entry.Kind = c.kind;
        // Set by hand so that its clearing can be seen. Forget must drop it even in the cases
        // where the level stays at 2.
        entry.Flags1 |= KnowledgeEntry::kF1CanEngage;
        Advance(1);
        entry.Forget(Now());
        entry.SyncRunner();
        EXPECT_EQ(LevelOf(entry), c.level);
        EXPECT_EQ(entry.Flags1 & KnowledgeEntry::kF1CanEngage, 0) << "the engage cache is cleared first";
    }
}

TEST_F(AwarenessLevelsTest, TheUpdateEndsWithThePostUpdatesKind) {
    KnowledgeEntryA entry;
    Watch(&entry);
    // Set after Watch, so the change to 1 can only come from the update itself.
    entry.Kind = 7;
    entry.Update();
    EXPECT_EQ(entry.Kind, 1) << "a kind-7 entry that only watches is of kind 1 after its update";
    EXPECT_NE(entry.Flags0 & KnowledgeEntry::kF0Resync, 0);
}

}  // namespace
