#include <gtest/gtest.h>

#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/actors/subject_queue.h"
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

}  // namespace
