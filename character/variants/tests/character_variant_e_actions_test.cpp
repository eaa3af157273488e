/*
 * Drives a variant-E character through its timed and two-slot action logic on a clock that moves
 * only when a test moves it. The fixture hands the character a clock, an entry holding its tuning
 * values and an action handler filed in component slot 22. A test writes entry fields, calls the
 * character, advances the clock and compares the stamps, bits and stored pairs that result. Time
 * is fixed-point with 32 fraction bits, so adding 1 to the clock is the smallest step, and many
 * checks sit exactly on a deadline and one step beside it.
 */
#include <gtest/gtest.h>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Converts whole seconds to clock units: Seconds(1) is 4294967296. A fraction has to be made by
// dividing afterwards, as in Seconds(1) / 4, because the argument is an integer.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A tracked record of a given age, in state D or not.
class AgedRecord : public KnowledgeEntryBase {
public:
    bool StateTestD() const override { return stateD; }
    // The age is whatever the test stored, with no link to the clock, so moving the clock does not
    // age this record. The result is written to the caller's slot and that same pointer is
    // returned.
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    bool stateD = true;
    GameTime age = 0;
};

class TrackedKnowledge : public CharacterKnowledge {
public:
    // The entry is borrowed from the test; null stands for a character that tracks nothing.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A variant-E character on a manual clock, with its entry and its slot-22 action handler.
class VariantEActionsTest : public ::testing::Test {
protected:
    // The clock and entry are set before the handler is created from the character, so the handler
    // is built on a character that already has both. A component table is created only when the
    // character has none yet.
    void SetUp() override {
        character_.clock = &clock_;
        character_.requiredEntry = &entry_;
        if (character_.componentTable == nullptr)
            character_.componentTable = CharacterComponentTable::Create();
        handler_ = CharacterComponent22::Create(&character_);
        // The table owns the handler from here on and deletes it when the slot is replaced, so
        // handler_ is a borrowed pointer that must not be read after such a replacement.
        ComponentTable::Set(character_.componentTable, 22, handler_);
    }
    // A test may point the character at a knowledge object on its own stack, which is gone by now.
    // Clearing the pointer keeps the character's destructor from meeting a dead object.
    void TearDown() override { character_.knowledge = nullptr; }

    // The same byte also carries other flags, such as the spawn options, so it is masked down to
    // the two action bits before being compared for equality.
    uint8_t ActionBits() const {
        return character_.variantFlagsA &
               (CharacterVariantE::kActionRunning | CharacterVariantE::kActionQueued);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    // The clock and the entry are declared before the character that points at them. Members are
    // destroyed in reverse order, so both outlive it.
    VariantEEntry entry_;
    CharacterVariantE character_;
    CharacterComponent22* handler_ = nullptr;
};

// Two stored pairs are at work, pending and queued. Starting fills the pending pair, interrupting
// moves it to the queued one, and ending moves it back, which is why 0x51/0x52 can be followed
// through all three steps.
TEST_F(VariantEActionsTest, AnInterruptingActionRunsOverTheRunningOneWhichTheEndRestoresAsPending) {
    constexpr uint8_t kRunning = CharacterVariantE::kActionRunning;
    constexpr uint8_t kBoth = CharacterVariantE::kActionRunning | CharacterVariantE::kActionQueued;
    ASSERT_TRUE(CharacterVariantE::StartPendingAction(&character_, 0x51, 0x52));
    EXPECT_EQ(ActionBits(), kRunning);
    EXPECT_EQ(handler_->runningAction, 0x51u);
    EXPECT_EQ(handler_->runningRecord, 0x52u);
    // A refused start must leave the stored pair alone: the pending id stays 0x51 and does not
    // become 0x61.
    EXPECT_FALSE(CharacterVariantE::StartPendingAction(&character_, 0x61, 0x62)) << "one at a time";
    EXPECT_EQ(character_.pendingActionId, 0x51u);

    // The interrupt takes over the pending slot with its own fixed id and the record passed in,
    // 0x99. The old pair has to be saved in the queued slot first, or the end below would have
    // nothing to restore.
    ASSERT_TRUE(character_.StartInterruptAction(0x99));
    EXPECT_EQ(ActionBits(), kBoth);
    EXPECT_EQ(character_.pendingActionId, CharacterVariantE::kInterruptActionId);
    EXPECT_EQ(character_.pendingActionRecord, 0x99u);
    EXPECT_EQ(character_.queuedActionId, 0x51u);
    EXPECT_EQ(character_.queuedActionRecord, 0x52u);
    EXPECT_EQ(handler_->runningAction, CharacterVariantE::kInterruptActionId) << "the first was ended";
    EXPECT_FALSE(character_.StartInterruptAction(0x98)) << "one interrupts already";

    clock_.now += Seconds(3);
    // Ending clears both bits at once. The restored action is only stored, not started, so the
    // handler reports 0 until someone calls the start again.
    EXPECT_TRUE(CharacterVariantE::EndPendingAction(&character_, 0.0f, 0.0f));
    EXPECT_EQ(ActionBits(), 0) << "both bits clear";
    EXPECT_EQ(character_.pendingActionId, 0x51u) << "the remembered action is pending again";
    EXPECT_EQ(character_.pendingActionRecord, 0x52u);
    EXPECT_EQ(handler_->runningAction, 0u) << "but not running";
    EXPECT_FALSE(CharacterVariantE::EndPendingAction(&character_, 0.0f, 0.0f)) << "nothing runs";

    // A span of 0 to 0 puts the earliest next start at the current instant, and readiness is
    // strictly later than that, so one unit has to pass.
    clock_.now += 1;
    // With id 0 the new record is dropped as well: 0x77 does not replace 0x52, so the id and
    // record stay a matching pair.
    ASSERT_TRUE(CharacterVariantE::StartPendingAction(&character_, 0, 0x77));
    EXPECT_EQ(character_.pendingActionId, 0x51u) << "a zero id keeps the stored pair";
    EXPECT_EQ(character_.pendingActionRecord, 0x52u);
}

TEST_F(VariantEActionsTest, AFailedInterruptPutsTheQueuedPairBackAsPendingAndNothingRuns) {
    ASSERT_TRUE(CharacterVariantE::StartPendingAction(&character_, 0x51, 0x52));
    // The running bit is still set while the handler disappears, so the interrupt finds an action
    // to end but nobody to end it.
    ComponentTable::Set(character_.componentTable, 22, nullptr);  // the table deletes it
    // These marker values differ from the running pair, so the check afterwards can tell which
    // slot the pending pair was filled from: 0x41 means the queued one, 0x51 would mean the
    // original was saved first.
    character_.queuedActionId = 0x41;
    character_.queuedActionRecord = 0x42;
    EXPECT_FALSE(character_.StartInterruptAction(0x99));
    EXPECT_EQ(ActionBits(), 0);
    // The end was refused, so the queued pair was never refilled: that pair is pending now.
    EXPECT_EQ(character_.pendingActionId, 0x41u);
    EXPECT_EQ(character_.pendingActionRecord, 0x42u);
    EXPECT_FALSE(CharacterVariantE::StartPendingAction(&character_, 0x51, 0x52)) << "no handler accepts it";
    EXPECT_EQ(ActionBits(), 0);
}

TEST_F(VariantEActionsTest, TheEarliestNextStartIsTheDrawnSpanAfterNowAndReadinessIsStrictlyLater) {
    ASSERT_TRUE(CharacterVariantE::StartPendingAction(&character_, 0x51, 0x52));
    EXPECT_FALSE(CharacterVariantE::IsReadyForPendingAction(&character_)) << "it runs";
    // Equal bounds make the drawn span exactly 2 seconds whatever the generator gives, so the
    // stamp can be compared for equality.
    CharacterVariantE::EndPendingAction(&character_, 2.0f, 2.0f);
    EXPECT_EQ(character_.pendingActionStamp, clock_.now + Seconds(2));
    clock_.now += Seconds(2);
    EXPECT_FALSE(CharacterVariantE::IsReadyForPendingAction(&character_)) << "at that instant";
    clock_.now += 1;
    EXPECT_TRUE(CharacterVariantE::IsReadyForPendingAction(&character_)) << "one unit later";

    // A range draws once: min + r x (max - min), the fraction of a unit dropped.
    CharacterVariantE::StartPendingAction(&character_, 0x51, 0x52);
    // The generator is seeded, read once, then seeded again so the draw inside the end call yields
    // the same r. The start above comes before the seeding, so it cannot shift the sequence. If r
    // were 0.5, the span would be 1 + 0.5 x 4 = 3 seconds.
    SeedRandom(7);
    const float r = RandomFloat01();
    SeedRandom(7);
    CharacterVariantE::EndPendingAction(&character_, 1.0f, 5.0f);
    EXPECT_EQ(character_.pendingActionStamp, clock_.now + SecondsToClockTicks(1.0f + r * 4.0f));
}

TEST_F(VariantEActionsTest, EachDelayElapsesAtItsDeadlineUnlessItsEntryTurnsItOff) {
    entry_.fixedDelaySeconds = 3.0f;
    entry_.fixedDelayGuard = 0.0f;
    character_.ScheduleFixedDelay();
    EXPECT_EQ(character_.fixedDelayDeadline, clock_.now + Seconds(3));
    // One unit short of the deadline is too early, and the deadline itself counts as elapsed. This
    // differs from action readiness, which needs one unit more.
    clock_.now += Seconds(3) - 1;
    EXPECT_FALSE(character_.IsFixedDelayElapsed());
    clock_.now += 1;
    EXPECT_TRUE(character_.IsFixedDelayElapsed());
    // The guard is read when the question is asked, not when the delay is scheduled: a deadline
    // that has already passed stops counting as soon as the guard becomes -1.
    entry_.fixedDelayGuard = -1.0f;
    EXPECT_FALSE(character_.IsFixedDelayElapsed()) << "a guard of -1 turns it off whatever the deadline";

    entry_.randomDelayMin = entry_.randomDelayMax = 1.5f;
    // The returned span is in clock units as a float, while the deadline is an integer time. 1.5 x
    // 2^32 is 6442450944, which a float holds exactly, so both checks can be strict.
    EXPECT_FLOAT_EQ(character_.ScheduleRandomDelay(), 1.5f * 4294967296.0f) << "the span in clock units";
    EXPECT_EQ(character_.randomDelayDeadline, clock_.now + Seconds(1) + Seconds(1) / 2);
    clock_.now += Seconds(2);
    EXPECT_TRUE(character_.IsRandomDelayElapsed());
    // The upper bound is still 1.5, so the 100 seconds below lie far beyond a span drawn from this
    // range. The refusal therefore comes from the lower bound of -1 and not from the deadline.
    entry_.randomDelayMin = -1.0f;
    character_.ScheduleRandomDelay();
    EXPECT_NE(character_.randomDelayDeadline, kNeverTime) << "a deadline is still set";
    clock_.now += Seconds(100);
    EXPECT_FALSE(character_.IsRandomDelayElapsed());
}

TEST_F(VariantEActionsTest, AForcedOpenWindowIsWithinAndNeverElapsedUntilItIsClosed) {
    // The window covers its start and excludes its end. At now + 1 second it is no longer within
    // and already elapsed, so the two answers are opposites on that instant too.
    CharacterVariantE::SetTimedWindow(&character_, 1.0f);
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&character_));
    EXPECT_FALSE(character_.IsTimedWindowElapsed());
    clock_.now += Seconds(1);
    EXPECT_FALSE(CharacterVariantE::IsWithinTimedWindow(&character_)) << "the end itself is outside";
    EXPECT_TRUE(character_.IsTimedWindowElapsed());

    // The end set above has just been reached, so this shows that the forced bit outranks a stale
    // end time in both questions.
    character_.ForceTimedWindowOpen();
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&character_));
    EXPECT_FALSE(character_.IsTimedWindowElapsed());

    // Turning the flagged state on closes the window first: not forced, its end unset.
    character_.SetFlaggedState(true);
    EXPECT_EQ(character_.variantFlagsB & CharacterVariantE::kWindowForcedOpen, 0);
    EXPECT_EQ(character_.timedWindowEnd, kNeverTime);
    EXPECT_NE(character_.latchFlags & CharacterVariantE::kFlaggedStateBit, 0);
    EXPECT_EQ(character_.flaggedStateStamp, clock_.now);
    // Time moves before the repeated call so that a second stamp would be visible. The stamp stays
    // one second behind, since only a change of state writes it.
    clock_.now += Seconds(1);
    character_.SetFlaggedState(true);
    EXPECT_EQ(character_.flaggedStateStamp, clock_.now - Seconds(1)) << "no change, no stamp";
    // This window is opened while the state is already on. Closing belongs to the switch to on, so
    // switching off leaves the 5 seconds running.
    CharacterVariantE::SetTimedWindow(&character_, 5.0f);
    character_.SetFlaggedState(false);
    EXPECT_TRUE(CharacterVariantE::IsWithinTimedWindow(&character_)) << "turning it off keeps the window";
    EXPECT_EQ(character_.latchFlags & CharacterVariantE::kFlaggedStateBit, 0);
}

TEST_F(VariantEActionsTest, TheProximityHoldLastsExactly300Units) {
    // The hold is measured from the clock at this call, in seconds. It is over at start + 300 s
    // itself, while one unit earlier it still holds.
    CharacterVariantE::StartProximityHold(&character_);
    clock_.now += Seconds(300) - 1;
    EXPECT_FALSE(CharacterVariantE::IsProximityHoldOver(&character_));
    clock_.now += 1;
    EXPECT_TRUE(CharacterVariantE::IsProximityHoldOver(&character_));
}

TEST_F(VariantEActionsTest, TheReadinessCountdownIsDrawnFromTheEntryAndRunsDownByTheFrameTimeToZero) {
    entry_.readinessMin = 2.0f;
    entry_.readinessMax = 4.0f;
    // Seeding twice lets the test learn the number that the reset will draw. The expected
    // countdown is min + r x (max - min), here 2 + r x 2.
    SeedRandom(11);
    const float r = RandomFloat01();
    SeedRandom(11);
    character_.ResetReadiness();
    EXPECT_FLOAT_EQ(character_.readinessCountdown, 2.0f + r * 2.0f);

    character_.readinessCountdown = 1.0f;
    // The tick takes its step from the frame time in elapsed; now is not moved in this test. Each
    // tick therefore removes 0.25.
    clock_.elapsed = Seconds(1) / 4;
    // The count is shared by the whole class, so only its difference is compared, not its value.
    const uint64_t runOuts = CharacterVariantE::ReadinessRunOutCount();
    character_.TickReadiness();
    EXPECT_FLOAT_EQ(character_.readinessCountdown, 0.75f);
    EXPECT_FALSE(character_.IsReady());
    // The countdown goes 0.75, 0.5, 0.25, 0 and the fourth tick finds it at 0 already. That last
    // tick shows that it neither goes negative nor counts a second run-out.
    for (int i = 0; i < 4; ++i) character_.TickReadiness();
    EXPECT_FLOAT_EQ(character_.readinessCountdown, 0.0f) << "held at 0";
    EXPECT_TRUE(character_.IsReady());
    EXPECT_EQ(CharacterVariantE::ReadinessRunOutCount(), runOuts + 1) << "counted once, when it reached 0";
}

TEST_F(VariantEActionsTest, TheConditionCountsOnlyOnceItHeldForTheHoldTime) {
    // Even a hold time of 0 needs two calls: the first passing one records the start and answers
    // false, and a later one must find the clock strictly past start + hold.
    entry_.holdSeconds = 0.0f;
    EXPECT_FALSE(character_.IsConditionHeld()) << "the base test fails";
    Character::SetForceCondition(&character_, true);
    EXPECT_FALSE(character_.IsConditionHeld()) << "the call that starts the hold";
    clock_.now += 1;
    EXPECT_TRUE(character_.IsConditionHeld());

    entry_.holdSeconds = 2.0f;
    Character::SetForceCondition(&character_, false);
    // This failing call matters for what follows. It drops the old start, so the next passing call
    // begins a new 2-second hold instead of continuing the first.
    EXPECT_FALSE(character_.IsConditionHeld()) << "a failing base test ends the hold";
    Character::SetForceCondition(&character_, true);
    EXPECT_FALSE(character_.IsConditionHeld());
    clock_.now += Seconds(2);
    EXPECT_FALSE(character_.IsConditionHeld()) << "not at the end of the hold";
    clock_.now += 1;
    EXPECT_TRUE(character_.IsConditionHeld());
}

TEST_F(VariantEActionsTest, TheTimeFactorBlendsTheTrackedRecordsAgeTowardOne) {
    TrackedKnowledge knowledge;
    AgedRecord record;
    character_.knowledge = &knowledge;
    EXPECT_FLOAT_EQ(CharacterVariantE::ComputeTimeFactor(&character_), 1.0f) << "no record";
    knowledge.primary = &record;
    entry_.timeFactorScale = 100.0f;
    // The factor is blend + (1 - blend) x min(age / scale, 1). With age 25, scale 100 and blend
    // 0.5 that is 0.5 + 0.5 x 0.25 = 0.625. An age of 150 is capped at 1, age 0 leaves the blend
    // alone, and a record not in state D gives 1 like a missing one.
    const struct {
        int64_t age;
        float blend;
        bool stateD;
        float factor;
    } cases[] = {
        {25, 0.0f, true, 0.25f}, {25, 0.5f, true, 0.625f}, {150, 0.0f, true, 1.0f},
        {150, 0.5f, true, 1.0f}, {0, 0.4f, true, 0.4f},    {25, 0.0f, false, 1.0f},
    };
    for (const auto& k : cases) {
        record.age = Seconds(k.age);
        record.stateD = k.stateD;
        entry_.timeFactorBlend = k.blend;
        EXPECT_FLOAT_EQ(CharacterVariantE::ComputeTimeFactor(&character_), k.factor)
            << k.age << " s, blend " << k.blend;
    }
}

}  // namespace
