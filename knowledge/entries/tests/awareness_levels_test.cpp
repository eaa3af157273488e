#include <gtest/gtest.h>

#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/actors/subject_queue.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/tests/knowledge_fixture.h"

namespace {

class AwarenessLevelsTest : public KnowledgeFixture {
protected:
    void SetUp() override {
        KnowledgeFixture::SetUp();
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
        SubjectQueue::Clear();
    }
    void TearDown() override {
        SubjectQueue::Clear();
        KnowledgeFixture::TearDown();
    }
    // Watching, from the start.
    void Watch(KnowledgeEntry* entry) {
        Start(entry);
        entry->SwitchToLevel(0);
        entry->SyncRunner();
    }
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
    EXPECT_EQ(entry.Awareness.ForcedLevel, 0.0f) << "entering resets the meter";

    // Never seen while alerted: sight is lost, and it searches.
    Advance(1);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 3);

    // The search ends only after more than 150 units of low awareness.
    entry.Update();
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
    ASSERT_TRUE(SubjectQueue::Take(&posted));
    EXPECT_EQ(posted, subject_.GetHandle());

    entry.Kind = 1;
    entry.Forget(Now());
    EXPECT_EQ(LevelOf(entry), 0) << "an entry that keeps no distance is forgotten";
    EXPECT_EQ(SubjectQueue::Count(), 0u);
}

TEST_F(AwarenessLevelsTest, ASuspicionCountsDownToStandingDownExceptForAVariantEOwner) {
    clock_.elapsed = Units(1);
    GetSharedSettingsRecord()->suspectTime = 2.5f * static_cast<float>(kClockToSeconds * Units(1));
    KnowledgeEntryA entry;
    Start(&entry, 1);
    for (int32_t i = 0; i < 2; ++i) entry.Update();
    EXPECT_EQ(LevelOf(entry), 1);
    entry.Update();
    EXPECT_EQ(LevelOf(entry), 4);

    CharacterVariantE variant;
    variant.clock = &clock_;
    KnowledgeEntryA held;
    held.Initialise(variant.GetHandle(), nullptr, 2);
    held.Perception.subjectHandle = subject_.GetHandle();
    held.SwitchToLevel(1);
    held.SyncRunner();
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
        Entity::ForgetState(&pair);
    }
}

}  // namespace
