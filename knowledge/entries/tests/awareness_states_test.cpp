#include <gtest/gtest.h>

#include "character/class/shared_settings.h"
#include "knowledge/entries/tests/knowledge_fixture.h"

namespace {

using StateTest = KnowledgeFixture;

TEST_F(StateTest, TheSearchSphereGrowsFromTheSmallestToTheLargestRadius) {
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    KnowledgeEntryA entry;
    Start(&entry, 4);
    auto* state = dynamic_cast<StandDownState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    state->Point = {1, 2, 3, 1};
    float sphere[4] = {};

    entry.Perception.reportedStamp = Now();
    ASSERT_TRUE(state->GetSearchSphere(sphere));
    EXPECT_FLOAT_EQ(sphere[0], 1.0f);
    EXPECT_FLOAT_EQ(sphere[3], settings->minSearchRadius);

    entry.Perception.reportedStamp = Now() - Units(3);
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], 3.0f * settings->searchGrowth);

    entry.Perception.reportedStamp = Now() - Units(100000);
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], settings->maxSearchRadius);

    // When the smallest radius is above the largest, the largest wins.
    GetSharedSettingsRecord()->minSearchRadius = 50.0f;
    entry.Perception.reportedStamp = Now();
    state->GetSearchSphere(sphere);
    EXPECT_FLOAT_EQ(sphere[3], settings->maxSearchRadius);
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
}

TEST_F(StateTest, TheThreatValueAnswersTheFirstStimulusTestThatPasses) {
    KnowledgeEntryA entry;
    Start(&entry, 2);
    auto* state = dynamic_cast<AlertState*>(entry.CurrentState());
    ASSERT_NE(state, nullptr);
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "nothing perceived";

    AwarenessMeter& meter = entry.Awareness;
    meter.Stamps[2] = Now();  // seen at full sight level
    EXPECT_FLOAT_EQ(state->GetThreatValue(), AwarenessMeter::kFullLevel) << "alerted: seen is enough";
    meter.Stamps[2] = kInvalidTime;
    meter.Stamps[5] = Now();  // heard
    EXPECT_FLOAT_EQ(state->GetThreatValue(), AwarenessMeter::kFullLevel);

    KnowledgeSwitches::threatTestSight = KnowledgeSwitches::threatTestHearing =
        KnowledgeSwitches::threatTestStatus = 1;
    meter.Stamps[2] = Now();
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "every test switched off";
    KnowledgeSwitches::Reset();

    owner_.knowledge = nullptr;
    Advance(600);
    meter.Stamps[2] = meter.Stamps[5] = Now();
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f) << "600 units after entering";
}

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
    state->flags = SuspectState::kCheckRadiusOnce;
    EXPECT_EQ(state->GetReactionCategory(nullptr), -1);
    EXPECT_FLOAT_EQ(state->GetThreatValue(), 0.0f);
}

TEST_F(StateTest, LevelsFollowTheRunnerAndEachStateRecordsItsEntry) {
    KnowledgeEntryA entry;
    Start(&entry);
    for (int32_t level : {2, 4, 3, 0, 1}) {
        entry.SwitchToLevel(level);
        EXPECT_EQ(AwarenessStates::LevelOfRunner(&entry.Runner), level) << "pending";
        Advance(1);
        entry.SyncRunner();
        EXPECT_EQ(entry.Level, level);
        EXPECT_EQ(entry.CurrentState()->EnteredAt, Now());
        EXPECT_EQ(entry.CurrentState()->GetLevel(), level);
    }
    EXPECT_EQ(AwarenessStates::ForLevel(1)->nameHash, 0x275e858ee64244f5u);
    EXPECT_EQ(AwarenessStates::ForLevel(5), nullptr);
}

}  // namespace
