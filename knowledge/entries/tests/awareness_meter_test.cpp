#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/platform/feedback_service.h"
#include "engine/world/world.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "navigation/timed_status.h"

namespace {

constexpr float kFull = AwarenessMeter::kFullLevel;

TEST(StepValue, RisesAndFallsByItsTimes) {
    const float never = AwarenessMeter::kNeverTime;
    const struct {
        float value;
        bool rising;
        float rise;
        float fall;
        float seconds;
        float expected;
    } cases[] = {
        {0.2f, true, 0.0f, 1.0f, 0.1f, kFull},  // an instant rise
        {0.2f, true, -1.0f, 1.0f, 0.1f, kFull},
        {0.2f, true, 2.0f, 1.0f, 1.0f, 0.7f},    // half the way a second
        {0.9f, true, 1.0f, 1.0f, 1.0f, kFull},   // held at full
        {0.2f, true, never, 1.0f, 5.0f, 0.2f},   // never rises
        {0.6f, false, 1.0f, 2.0f, 1.0f, 0.1f},   // the no-time value over the fall time
        {0.1f, false, 1.0f, 1.0f, 1.0f, 0.0f},   // held at 0
        {0.6f, false, 1.0f, 0.0f, 0.1f, 0.0f},   // an instant fall
        {0.6f, false, never, 1.0f, 0.1f, 0.0f},  // what never rises falls at once
    };
    for (const auto& k : cases)
        EXPECT_FLOAT_EQ(StepValue(k.value, k.rising, k.rise, k.fall, k.seconds), k.expected)
            << k.value << (k.rising ? " up " : " down ") << k.rise << " " << k.fall << " " << k.seconds;
}

TEST(AwarenessMeterLevel, TheLargestValueGivesTheReasonAndAForcedLevelWins) {
    const struct {
        float forced;
        float sight;
        bool sightSet;
        float hearing;
        float status;
        float level;
        int32_t reason;
    } cases[] = {
        {0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, AwarenessMeter::kReasonNone},
        {0.0f, 0.4f, true, 0.2f, 0.1f, 0.4f, AwarenessMeter::kReasonSight},
        {0.0f, 0.4f, false, 0.2f, 0.1f, 0.2f, AwarenessMeter::kReasonHearing},  // no sight descriptor
        {0.0f, 0.4f, true, 0.5f, 0.1f, 0.5f, AwarenessMeter::kReasonHearing},
        {0.0f, 0.4f, true, 0.5f, 0.9f, 0.9f, AwarenessMeter::kReasonStatus},
        {0.3f, 1.0f, true, 1.0f, 1.0f, 0.3f, AwarenessMeter::kReasonNone},
    };
    for (const auto& k : cases) {
        AwarenessMeter meter("m", "f");
        meter.ForcedLevel = k.forced;
        meter.Sight[2] = k.sight;
        meter.LastSight.Stamped = k.sightSet ? 1 : 0;
        meter.HearingValue = k.hearing;
        meter.StatusValue = k.status;
        int32_t reason = -1;
        EXPECT_FLOAT_EQ(meter.Level(&reason), k.level);
        EXPECT_EQ(reason, k.reason);
    }
}

TEST(AwarenessMeterStamps, HearingOfAnyClassLeavesClassZeroOut) {
    AwarenessMeter meter("m", "f");
    meter.Stamps[3] = Units(100);  // hearing class 0
    EXPECT_EQ(meter.HearingStamp(-1), kInvalidTime);
    EXPECT_FALSE(meter.HeardRecently(Units(101)));
    meter.Stamps[5] = Units(90);
    EXPECT_EQ(meter.HearingStamp(-1), Units(90));
    EXPECT_TRUE(meter.HeardRecently(Units(119)));
    EXPECT_FALSE(meter.HeardRecently(Units(120)));
    meter.Stamps[1] = Units(4);
    EXPECT_EQ(meter.SightStamp(-1), Units(4));
}

using MeterTest = KnowledgeFixture;

TEST_F(MeterTest, AType8EventChangesNothingAndOtherEventsStampTheirClass) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordA event;
    event.eventCode = 8;
    event.Stamp(Now());
    entry.Awareness.TakeDescriptor(&owner_, &entry, &event);
    for (GameTime stamp : entry.Awareness.Stamps) EXPECT_EQ(stamp, kInvalidTime);
    EXPECT_EQ(entry.Awareness.MaxHearingClass, 0);

    event.eventCode = 1;  // class 5
    event.eventName = 0x77;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &event);
    EXPECT_EQ(entry.Awareness.Stamps[8], Now());
    EXPECT_EQ(entry.Awareness.MaxHearingClass, 5);
    EXPECT_EQ(entry.Awareness.LastEvent.eventName, 0x77u) << "a louder class is kept";
}

TEST_F(MeterTest, StatusRecordsNeedATimedStatusAndAStampAfterItsThreshold) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordD status;
    status.eventStamp = Now();
    status.Stamp(Now());
    entry.Awareness.TakeDescriptor(&owner_, &entry, &status);
    EXPECT_FALSE(entry.Awareness.LastStatusEvent.IsSet()) << "no timed status";

    TimedStatus timed;
    TimedStatus::Init(&timed);
    timed.floorStamp = Now();
    owner_.timedStatus = &timed;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &status);
    EXPECT_FALSE(entry.Awareness.LastStatusEvent.IsSet()) << "not after the threshold";
    status.eventStamp = Now() + Units(1);
    entry.Awareness.TakeDescriptor(&owner_, &entry, &status);
    EXPECT_TRUE(entry.Awareness.LastStatusEvent.IsSet());
    owner_.timedStatus = nullptr;
}

TEST_F(MeterTest, ACapBoundsEveryValue) {
    KnowledgeEntryA entry;
    Start(&entry);
    AwarenessMeter& meter = entry.Awareness;
    TimedStatusSettings settings{0.0f, 1.0f, 10.0f, nullptr, nullptr, {1, 1, 1}, 0.0f, 0.0f};
    TimedStatus timed;
    TimedStatus::Init(&timed);
    timed.settings = &settings;
    owner_.timedStatus = &timed;
    meter.LastStatusEvent.Stamp(Now());
    meter.LastEvent.Stamp(Now());
    meter.Stamps[6] = Now();
    meter.FastestEventTime = 0.0f;  // an instant rise
    meter.LastSight.Stamped = 1;
    meter.Sight[1] = meter.Sight[2] = kFull;
    meter.Direction[1] = meter.Direction[2] = -1;
    clock_.elapsed = Units(1) / 30;
    const float cap = 0.5f;
    meter.Update(&owner_, &entry, &cap, subject_.GetHandle(), true);
    EXPECT_LE(meter.StatusValue, cap);
    EXPECT_LE(meter.HearingValue, cap);
    EXPECT_GT(meter.HearingValue, 0.0f);
    // Falling channels are held while decay is held; a cap still bounds them once they step.
    meter.Update(&owner_, &entry, &cap, subject_.GetHandle(), false);
    for (float channel : meter.Sight) EXPECT_LE(channel, cap);
    EXPECT_LE(meter.Level(nullptr), cap);
    owner_.timedStatus = nullptr;
}

TEST_F(MeterTest, TheDetectionFeedbackRampAtFullLevelStaysFinite) {
    KnowledgeEntryA entry;
    Start(&entry);
    const CurvePoint points[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    const Curve curve{points, 2};
    DetectionFeedbackSettings settings{&curve, 0.3f, 0.5f, &curve, 0.3f, 0.5f, 2.0f};
    NameRegistry::Register(AwarenessMeter::kDefaultFeedbackSettings, &settings);
    FeedbackService::Reset();
    FeedbackService::SetEnabled(true);
    SetPlayerCharacter(&subject_);

    FeedbackRequest earlier{};
    earlier.type = AwarenessMeter::kFeedbackType;
    earlier.entity = owner_.GetHandle();
    earlier.value = 1.5f;  // above the curve's top, so the meter takes its rising branch
    FeedbackService::Post(earlier);
    AwarenessMeter& meter = entry.Awareness;
    meter.ForcedLevel = 0.5f;
    clock_.elapsed = Units(1) / 30;
    meter.Update(&owner_, &entry, nullptr, subject_.GetHandle(), true);
    meter.ForcedLevel = kFull;  // the level reaches full: no rise time is left
    meter.Update(&owner_, &entry, nullptr, subject_.GetHandle(), true);

    for (size_t i = 1; i < FeedbackService::PostedCount(); ++i) {
        const FeedbackRequest posted = FeedbackService::PostedAt(i);
        EXPECT_TRUE(std::isfinite(posted.value) && std::isfinite(posted.ramp));
    }
    SetPlayerCharacter(nullptr);
    FeedbackService::Reset();
    NameRegistry::Unregister(AwarenessMeter::kDefaultFeedbackSettings);
}

TEST_F(MeterTest, ResetSavesTheValuesAndForgetsTheStoredRecords) {
    AwarenessMeter meter("m", "f");
    meter.LastSight.Stamped = 1;
    meter.Sight[1] = kFull;
    meter.HearingValue = 0.4f;
    meter.Stamps[4] = Units(3);
    meter.Reset(true, false);
    EXPECT_TRUE(meter.WasFull);
    EXPECT_FLOAT_EQ(meter.SavedSight, kFull);
    EXPECT_FLOAT_EQ(meter.SavedHearing, 0.4f);
    EXPECT_FLOAT_EQ(meter.HearingValue, 0.0f);
    EXPECT_FALSE(meter.LastSight.IsSet());
    EXPECT_EQ(meter.FastestEventTime, FLT_MAX);
    EXPECT_EQ(meter.Stamps[4], Units(3)) << "stamps kept";
    int32_t reason = 0;
    EXPECT_FLOAT_EQ(meter.SavedLevel(&reason), kFull);
    EXPECT_EQ(reason, AwarenessMeter::kReasonSight);
    meter.Reset(false, true);
    EXPECT_EQ(meter.Stamps[4], kInvalidTime);
}

}  // namespace
