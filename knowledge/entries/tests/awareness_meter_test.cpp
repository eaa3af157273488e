/*
 * Checks how an awareness meter turns sights, sounds and status records into one level.
 * TakeDescriptor files a record into stamps, directions and event times, Update steps the sight
 * channels, the hearing value and the status value over the elapsed time, and Level reports the
 * largest of them with its reason unless a forced level stands. Many tests skip the first stages
 * and write the meter's fields directly, so each rule is seen alone. Several lend the owner or a
 * global registry pointers to locals, which have to be withdrawn before the test body ends.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "engine/navigation/nav_query.h"
#include "engine/platform/feedback_service.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "navigation/event_hearing.h"
#include "navigation/timed_status.h"

namespace {

constexpr float kFull = AwarenessMeter::kFullLevel;

// The step is the elapsed seconds over the rise or fall time: rising from 0.2 with a time of 2 for
// 1 second adds 0.5 and gives 0.7, and falling from 0.6 with a time of 2 gives 0.1. A time of zero
// or less jumps straight to the end, and results are held between 0 and full.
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
        {0.0f, true, never, 1.0f, 1.0f, 0.0f},   // not even by the least step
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
        // The stamp decides whether sight counts at all. With the same values, 0.4 for sight and
        // 0.2 for hearing, an unstamped sighting leaves 0.2 as the level and hearing as the
        // reason.
        meter.LastSight.Stamped = k.sightSet ? 1 : 0;
        meter.HearingValue = k.hearing;
        meter.StatusValue = k.status;
        int32_t reason = -1;
        EXPECT_FLOAT_EQ(meter.Level(&reason), k.level);
        EXPECT_EQ(reason, k.reason);
    }
}

TEST(AwarenessMeterLevel, TheSavedLevelPrefersHearingOverAnEqualStatusAndANewMeterHasSeenNothing) {
    AwarenessMeter meter("m", "f");
    EXPECT_EQ(meter.LastSightLevel, 0);
    EXPECT_EQ(meter.Stage, 0);
    // On a tie at 0.5 the reason is hearing, so status has to be strictly larger to take over, as
    // 0.6 does below.
    meter.SavedHearing = 0.5f;
    meter.SavedStatus = 0.5f;
    int32_t reason = -1;
    EXPECT_FLOAT_EQ(meter.SavedLevel(&reason), 0.5f);
    EXPECT_EQ(reason, AwarenessMeter::kReasonHearing);
    meter.SavedStatus = 0.6f;
    meter.SavedLevel(&reason);
    EXPECT_EQ(reason, AwarenessMeter::kReasonStatus);
}

TEST(AwarenessMeterStamps, HearingOfAnyClassLeavesClassZeroOut) {
    AwarenessMeter meter("m", "f");
    // Stamps holds the three sight levels at indexes 0 to 2 and the hearing classes from index 3
    // on, so class n sits at 3 + n. Tests below use the same layout, for example index 8 for class
    // 5.
    meter.Stamps[3] = Units(100);  // hearing class 0
    EXPECT_EQ(meter.HearingStamp(-1), kInvalidTime);
    EXPECT_FALSE(meter.HeardRecently(Units(101)));
    meter.Stamps[5] = Units(90);
    EXPECT_EQ(meter.HearingStamp(-1), Units(90));
    // The last counted sound was at 90, so 119 is 29 units later and still recent, while 120 is
    // exactly 30 units later and no longer is.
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
    // Every slot is checked, sight levels included, because an event with code 8 must leave no
    // trace in any of them.
    for (GameTime stamp : entry.Awareness.Stamps) EXPECT_EQ(stamp, kInvalidTime);
    EXPECT_EQ(entry.Awareness.MaxHearingClass, 0);

    event.eventCode = 1;  // class 5
    event.eventName = 0x77;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &event);
    EXPECT_EQ(entry.Awareness.Stamps[8], Now());
    EXPECT_EQ(entry.Awareness.MaxHearingClass, 5);
    EXPECT_EQ(entry.Awareness.LastEvent.eventName, 0x77u) << "a louder class is kept";
}

TEST_F(MeterTest, ASightInPlainViewRaisesTheChannelsUnlessTheOwnerSuppressesThem) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordE sight;
    sight.modeBits = 3;  // in plain view: sight level 2
    sight.Stamp(Now());
    // The same entry serves both passes, and the order matters: the first leaves the directions at
    // 1, so the -1 of the second shows that suppression turns a rising channel round and does not
    // merely leave it alone.
    for (const bool suppressed : {false, true}) {
        SCOPED_TRACE(suppressed);
        owner_.knowledgeFlagWord = suppressed ? Character::kSuppressFlag : 0;
        entry.Awareness.TakeDescriptor(&owner_, &entry, &sight);
        EXPECT_EQ(entry.Awareness.Direction[1], suppressed ? -1 : 1);
        EXPECT_EQ(entry.Awareness.Direction[2], suppressed ? -1 : 1);
    }
    owner_.knowledgeFlagWord = 0;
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
    // The event has to be strictly later than this stamp. An event at the very same time is turned
    // away, and one unit later it is stored.
    timed.floorStamp = Now();
    owner_.timedStatus = &timed;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &status);
    EXPECT_FALSE(entry.Awareness.LastStatusEvent.IsSet()) << "not after the threshold";
    status.eventStamp = Now() + Units(1);
    entry.Awareness.TakeDescriptor(&owner_, &entry, &status);
    EXPECT_TRUE(entry.Awareness.LastStatusEvent.IsSet());
    // The timed status is a local of this test, so the owner must let go of it before it is
    // destroyed.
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
    // Index 6 is hearing class 3, heard just now. Together with the zero rise time below, one
    // update would take the hearing value to full, so only the cap can hold it at 0.5.
    meter.Stamps[6] = Now();
    meter.FastestEventTime = 0.0f;  // an instant rise
    meter.LastSight.Stamped = 1;
    meter.Sight[1] = meter.Sight[2] = kFull;
    meter.Direction[1] = meter.Direction[2] = -1;
    clock_.elapsed = Units(1) / 30;
    const float cap = 0.5f;
    // The cap is passed by pointer, and other tests pass null to run without one. The last
    // argument holds decay, so the sight channels, set to fall from full, are checked only after
    // the second update, which lets them step.
    meter.Update(&owner_, &entry, &cap, subject_.GetHandle(), true);
    EXPECT_LE(meter.StatusValue, cap);
    EXPECT_LE(meter.HearingValue, cap);
    // Rules out an empty pass: a hearing value that never rose would also be below the cap.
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
    // The registry is given the address of a local, so the name is unregistered at the end of the
    // test, before the settings go out of scope.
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

    ASSERT_GT(FeedbackService::PostedCount(), 1u);
    // Index 0 is the request posted by hand above, so the loop starts at the first one from the
    // meter. The assertion on the count makes sure that there is at least one.
    for (size_t i = 1; i < FeedbackService::PostedCount(); ++i) {
        const FeedbackRequest posted = FeedbackService::PostedAt(i);
        // A division by a rise time of zero would give infinity or NaN, and isfinite rejects both.
        EXPECT_TRUE(std::isfinite(posted.value) && std::isfinite(posted.ramp));
        EXPECT_EQ(posted.entity, owner_.GetHandle()) << "the request names the owner";
    }
    SetPlayerCharacter(nullptr);
    FeedbackService::Reset();
    NameRegistry::Unregister(AwarenessMeter::kDefaultFeedbackSettings);
}

// An owner whose navigation answers a fixed path distance.
class NavigatingCharacter : public Character {
public:
    float NavigationDistance(const Vec4& /*point*/) const override { return pathDistance; }
    // The default stands for no answer from navigation, in which case the meter falls back to the
    // straight distance.
    float pathDistance = kNoNavDistance;
};

// The test calls this both to type the subject and to name class S, and relies on both calls
// meaning one class, so the name must stay the same.
ClassDescriptor* TestClassS() {
    return TestEntityClass("KnowledgeTestClassS");
}

// The two curves run in opposite directions over 10 units, so the value tells which one was read.
// A path of 4 gives 0.4 on the normal curve and 0.6 on the class S curve. Without a path answer
// the source at 6 gives 0.6 on the normal curve, and an unreachable path gives 0.
TEST_F(MeterTest, ADirectStatusIsFeltAlongThePathThroughTheCurveOfTheSecondarySubjectsClass) {
    const CurvePoint normalPoints[] = {{0.0f, 0.0f}, {10.0f, 1.0f}};
    const CurvePoint classSPoints[] = {{0.0f, 1.0f}, {10.0f, 0.0f}};
    const Curve normal{normalPoints, 2};
    const Curve classS{classSPoints, 2};
    TimedStatusSettings settings{1.0f, 1.0f, 10.0f, &normal, &classS, {1, 1, 1}, 0.0f, 0.0f};
    TimedStatus timed;
    TimedStatus::Init(&timed);
    timed.settings = &settings;
    NavigatingCharacter owner;
    owner.clock = &clock_;
    owner.timedStatus = &timed;
    WorldEntity source;
    source.transform.position = Vec4{6.0f, 0.0f, 0.0f, 1.0f};
    WorldEntity classSSubject;
    classSSubject.typeRecord = TypeRegistry::RecordOf(TestClassS());
    CharacterKnowledge knowledge;
    knowledge.Attach(owner.GetHandle());
    KnowledgeEntryA secondary;
    // The key 5 given here is the one SecondaryKey names in the loop; a SecondaryKey of 0 leaves
    // the owner without a secondary subject.
    secondary.Initialise(owner.GetHandle(), nullptr, 5);
    secondary.Perception.subjectHandle = classSSubject.GetHandle();
    knowledge.AppendEntry(&secondary);
    owner.knowledge = &knowledge;
    struct Case {
        const char* what;
        float pathDistance;
        bool secondaryKnown;
        bool classSNamed;
        float value;
    } cases[] = {
        {"along the path", 4.0f, false, false, 0.4f},
        {"no path answer: the straight distance", kNoNavDistance, false, false, 0.6f},
        {"a path that reaches nowhere is blocked", kUnreachablePathDistance, false, false, 0.0f},
        {"a secondary subject of class S", 4.0f, true, true, 0.6f},
        {"class S not named: the normal curve", 4.0f, true, false, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEntityClassS(c.classSNamed ? TestClassS() : nullptr);
        knowledge.SecondaryKey = c.secondaryKnown ? 5 : 0;
        owner.pathDistance = c.pathDistance;
        KnowledgeEntryA entry;
        entry.Initialise(owner.GetHandle(), nullptr, 1);
        AwarenessMeter& meter = entry.Awareness;
        // With the meter direct, a single update brings the status to the curve's value, so no
        // rise over several updates has to be followed.
        meter.Direct = 1;
        meter.LastStatusEvent.secondTarget = source.GetHandle();
        meter.LastStatusEvent.Stamp(Now());
        meter.LastStatusEvent.StampTime = Now();
        meter.Update(&owner, &entry, nullptr, subject_.GetHandle(), false);
        EXPECT_NEAR(meter.StatusValue, c.value, 1e-5f);
    }
    // Class S is set globally and would otherwise stay named for later tests.
    SetEntityClassS(nullptr);
    // Locals die in reverse order, so secondary goes before knowledge. It is unlinked first so
    // that the list does not keep a destroyed entry, and the owner, which outlives both, then
    // drops its pointer.
    knowledge.UnlinkEntry(&secondary);
    owner.knowledge = nullptr;
}

// A full second channel leads to stage 2, and a full first channel to stage 1. Stage 2 stays while
// the second channel is above 0, as with 0.5; once that is empty, the first channel decides
// between 1 and 0.
TEST_F(MeterTest, TheSightStageHoldsAtTwoUntilTheSecondChannelEmpties) {
    struct Case {
        int32_t stage;
        float first;
        float second;
        int32_t next;
    } cases[] = {
        {0, 0.0f, kFull, 2}, {0, kFull, 0.5f, 1}, {0, 0.5f, 0.5f, 0}, {1, 0.5f, 0.0f, 0},
        {2, 0.0f, 0.5f, 2},  {2, kFull, 0.0f, 1}, {2, 0.5f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        KnowledgeEntryA entry;
        Start(&entry);
        AwarenessMeter& meter = entry.Awareness;
        meter.LastSight.Stamped = 1;
        meter.Direction[1] = meter.Direction[2] = 0;  // the channels stay where they are
        meter.Sight[1] = c.first;
        meter.Sight[2] = c.second;
        meter.Stage = c.stage;
        meter.Update(&owner_, &entry, nullptr, subject_.GetHandle(), false);
        EXPECT_EQ(meter.Stage, c.next) << "from stage " << c.stage << " with " << c.first << ", " << c.second;
    }
}

TEST_F(MeterTest, AStatusRisesFor750UnitsAfterItsDescriptorThenFallsUnlessHeld) {
    TimedStatusSettings settings{1.0f, 1.0f, 10.0f, nullptr, nullptr, {1, 1, 1}, 0.0f, 0.0f};
    TimedStatus timed;
    TimedStatus::Init(&timed);
    timed.settings = &settings;
    owner_.timedStatus = &timed;
    // Some time has to pass in the update, or the value would stay at 0.5 in every case and rising
    // could not be told from falling.
    clock_.elapsed = Units(1) / 10;
    struct Case {
        int64_t ago;
        bool hold;
        int32_t direction;  // 1 rises, 0 stays, -1 falls
    } cases[] = {{749, false, 1}, {750, false, -1}, {750, true, 0}, {749, true, 1}};
    // The boundary is exact: at 749 units the status still rises, at 750 it falls. Holding decay
    // stops only the fall, so the held case at 750 stays put while the one at 749 goes on rising.
    for (const Case& c : cases) {
        KnowledgeEntryA entry;
        Start(&entry);
        AwarenessMeter& meter = entry.Awareness;
        meter.LastStatusEvent.Stamp(Now() - Units(c.ago));
        meter.LastStatusEvent.StampTime = Now() - Units(c.ago);
        // Halfway up, so that the value has room to move either way without being held at a bound.
        meter.StatusValue = 0.5f;
        meter.Update(&owner_, &entry, nullptr, subject_.GetHandle(), c.hold);
        const int32_t moved = meter.StatusValue > 0.5f ? 1 : meter.StatusValue < 0.5f ? -1 : 0;
        EXPECT_EQ(moved, c.direction) << c.ago << " units ago, hold " << c.hold;
    }
    // Both settings live in the fixture's objects; timed is a local, so the owner's pointer must
    // not outlast it.
    clock_.elapsed = 0;
    owner_.timedStatus = nullptr;
}

// Sight needs a stored sighting, a full channel and a negative channel time. A sound needs a full
// value, a class above 0 and the near mark. In each group one row passes and the others drop one
// condition. No update runs here, so IsFull is judged purely on the fields set below.
TEST_F(MeterTest, AFullLevelIsFullOnlyBySightAtRestANearLoudSoundOrForce) {
    struct Case {
        const char* what;
        float forced;
        bool sightStored;
        float sight;
        float channelTime;
        float hearing;
        int32_t hearingClass;
        uint8_t heardNear;
        bool full;
    } cases[] = {
        {"full sight at rest", 0.0f, true, kFull, -1.0f, 0.0f, 0, 0, true},
        {"full sight still changing", 0.0f, true, kFull, 0.5f, 0.0f, 0, 0, false},
        {"full sight without a stored sighting", 0.0f, false, kFull, -1.0f, 0.0f, 0, 0, false},
        {"a near loud sound", 0.0f, false, 0.0f, -1.0f, kFull, 1, 1, true},
        {"a full hearing of class 0", 0.0f, false, 0.0f, -1.0f, kFull, 0, 1, false},
        {"a full hearing from afar", 0.0f, false, 0.0f, -1.0f, kFull, 1, 0, false},
        {"forced", kFull, false, 0.0f, -1.0f, 0.0f, 0, 0, true},
        {"below full", 0.0f, true, 0.5f, -1.0f, 0.5f, 1, 1, false},
    };
    for (const Case& c : cases) {
        KnowledgeEntryA entry;
        Start(&entry);
        AwarenessMeter& meter = entry.Awareness;
        meter.ForcedLevel = c.forced;
        meter.LastSight.Stamped = c.sightStored ? 1 : 0;
        meter.Sight[2] = c.sight;
        meter.ChannelTime = c.channelTime;
        meter.HearingValue = c.hearing;
        meter.MaxHearingClass = c.hearingClass;
        meter.HeardNear = c.heardNear;
        EXPECT_EQ(meter.IsFull(), c.full) << c.what;
    }
}

TEST_F(MeterTest, ResetSavesTheValuesAndForgetsTheStoredRecords) {
    AwarenessMeter meter("m", "f");
    meter.LastSight.Stamped = 1;
    meter.Sight[1] = kFull;
    meter.HearingValue = 0.4f;
    meter.Stamps[4] = Units(3);
    // Set to rising so that the zeros checked after Reset are a real change.
    meter.Direction[1] = meter.Direction[2] = 1;
    // The first argument becomes Direct, and the second says whether the stamps are wiped too.
    // This call keeps them, so index 4 still reads 3 units; the later call with true makes it
    // invalid.
    meter.Reset(true, false);
    EXPECT_EQ(meter.Direct, 1);
    EXPECT_EQ(meter.Direction[1], 0);
    EXPECT_EQ(meter.Direction[2], 0);
    EXPECT_TRUE(meter.WasFull);
    EXPECT_FLOAT_EQ(meter.SavedSight, kFull);
    EXPECT_FLOAT_EQ(meter.SavedHearing, 0.4f);
    EXPECT_FLOAT_EQ(meter.HearingValue, 0.0f);
    EXPECT_FALSE(meter.LastSight.IsSet());
    // With no event stored, the time goes back to the largest float, so that any real event time
    // counts as faster.
    EXPECT_EQ(meter.FastestEventTime, FLT_MAX);
    EXPECT_EQ(meter.Stamps[4], Units(3)) << "stamps kept";
    int32_t reason = 0;
    // The live hearing value is already 0, so this level can come only from the saved copies,
    // where full sight beats the hearing of 0.4.
    EXPECT_FLOAT_EQ(meter.SavedLevel(&reason), kFull);
    EXPECT_EQ(reason, AwarenessMeter::kReasonSight);
    meter.Reset(false, true);
    EXPECT_EQ(meter.Direct, 0);
    EXPECT_EQ(meter.Stamps[4], kInvalidTime);
}

TEST_F(MeterTest, AForcedLevelStampsALoudSoundAndFullSightAndItsEndStampsTheQuietOnes) {
    KnowledgeEntryA entry;
    Start(&entry);
    AwarenessMeter& meter = entry.Awareness;
    // Half a level is enough: any stamps and maxima checked below are those of a loud sound and
    // full sight, although the forced value is not full.
    meter.SetForcedLevel(0.5f, &entry);
    EXPECT_EQ(meter.Stamps[6], Now());
    EXPECT_EQ(meter.Stamps[2], Now());
    EXPECT_EQ(meter.MaxHearingClass, 3);
    EXPECT_EQ(meter.MaxSightLevel, 2);
    EXPECT_EQ(meter.HearingStamp(3), Now());
    EXPECT_EQ(meter.SightStamp(0), kInvalidTime) << "sight level 0 was not perceived";
    // Moves the clock so that stamps made by ending the force differ from those made by starting
    // it.
    Advance(5);
    meter.SetForcedLevel(0.0f, &entry);
    // Index 3 is hearing class 0, so ending the force marks the quietest sound and the lowest
    // sight level as of now, while the maxima keep their earlier values.
    EXPECT_EQ(meter.Stamps[3], Now());
    EXPECT_EQ(meter.SightStamp(0), Now());
    EXPECT_EQ(meter.MaxHearingClass, 3) << "the maxima stay";
}

TEST_F(MeterTest, AKindBRecordStampsFullSightOnlyWhenItSawAndTheLoudestClassOnlyWhenItHeard) {
    KnowledgeEntryA entry;
    Start(&entry);
    TrackedRecordB record;
    // The test gives this record no time of its own, yet the stamps must read Now(), including
    // when the same record is taken again one unit later.
    record.flags = TrackedRecordB::kHeard;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &record);
    EXPECT_EQ(entry.Awareness.Stamps[8], Now());
    EXPECT_EQ(entry.Awareness.Stamps[2], kInvalidTime);
    Advance(1);
    record.flags = TrackedRecordB::kSeen;
    entry.Awareness.TakeDescriptor(&owner_, &entry, &record);
    EXPECT_EQ(entry.Awareness.Stamps[2], Now());
    // Still one unit old, which shows that a record that only saw did not restamp the hearing
    // class.
    EXPECT_EQ(entry.Awareness.Stamps[8], Now() - Units(1));
}

}  // namespace

namespace {

TEST(AwarenessMeterLevel, EverySightChannelCounts) {
    // A new meter for each channel leaves the other two at their starting value, so the level must
    // come from the one under test.
    for (int32_t channel = 0; channel < 3; ++channel) {
        AwarenessMeter meter("m", "f");
        meter.LastSight.Stamped = 1;
        meter.Sight[channel] = 0.6f;
        EXPECT_FLOAT_EQ(meter.Level(nullptr), 0.6f) << channel;
    }
}

// All three conditions are needed: the reset is direct, a sighting is stored and the channel is
// full. Each row after the first breaks just one of them, the last with a channel at nine tenths
// of full.
TEST(AwarenessMeterLevel, AResetRemembersAFullSightOnlyWhenDirectAndSeen) {
    const struct {
        bool direct;
        bool sightSet;
        float sight;
        bool wasFull;
    } cases[] = {
        {true, true, kFull, true},
        {false, true, kFull, false},
        {true, false, kFull, false},
        {true, true, 0.9f * kFull, false},
    };
    for (const auto& k : cases) {
        AwarenessMeter meter("m", "f");
        meter.LastSight.Stamped = k.sightSet ? 1 : 0;
        meter.Sight[1] = k.sight;
        meter.Reset(k.direct, false);
        EXPECT_EQ(meter.WasFull != 0, k.wasFull) << k.direct << k.sightSet << k.sight;
    }
}

// A direct meter, or one at the full level, hears by the aware curve.
TEST_F(MeterTest, AnEventIsTimedByTheAwareCurveOnceTheMeterIsDirectOrFull) {
    // Both curves are flat, so distance has no effect on the result and the time alone tells which
    // was read: 4 for the unaware curve, 1 for the aware one.
    const CurvePoint slow[] = {{0.0f, 4.0f}, {100.0f, 4.0f}};
    const CurvePoint quick[] = {{0.0f, 1.0f}, {100.0f, 1.0f}};
    const Curve unaware{slow, 2};
    const Curve aware{quick, 2};
    constexpr uint64_t kName = 0x5151;
    RegisterEventCurves(kName, &unaware, &aware);
    const struct {
        uint8_t direct;
        float forced;
        float time;
    } cases[] = {{0, 0.0f, 4.0f}, {1, 0.0f, 1.0f}, {0, kFull, 1.0f}};
    for (const auto& k : cases) {
        // A new entry for each case, since the fastest time kept from an earlier case could hide
        // the slower one.
        KnowledgeEntryA entry;
        Start(&entry);
        entry.Awareness.Direct = k.direct;
        entry.Awareness.ForcedLevel = k.forced;
        TrackedRecordA event;
        event.eventCode = 1;
        event.eventName = kName;
        event.eventEntity = subject_.GetHandle();
        event.firstFloat = 1.0f;
        event.Stamp(Now());
        entry.Awareness.TakeDescriptor(&owner_, &entry, &event);
        EXPECT_FLOAT_EQ(entry.Awareness.FastestEventTime, k.time) << int{k.direct} << " " << k.forced;
    }
    // The registered curves are locals of this test, so the registration is undone before they go
    // out of scope.
    ResetEventCurves();
}

}  // namespace
