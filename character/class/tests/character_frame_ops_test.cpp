/*
 * Exercises the steps that a character takes by itself each frame: sending pulse, point and random
 * signals to the signal board, smoothing an external value, and passing a request target to its
 * driver. The signal steps read one settings record, found by key in the name registry, and place
 * their signals at named points of the character. The fixture supplies that record, a player
 * character and a clock fixed at 1000 units that the tests move by hand. The signal board, the
 * registry and the player character are global, so both SetUp and TearDown deal with them.
 */
#include <gtest/gtest.h>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/actors/signal_board.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/data/curve.h"
#include "engine/navigation/point_list.h"
#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "tasks/controller_slots.h"

namespace {

// Game time keeps whole units above bit 32 and the fraction below it. One unit is a second here:
// with a rate of 1, a stamp one unit old gives a phase of exactly 1.
constexpr GameTime Units(int64_t units) {
    return GameTime{units} << 32;
}

constexpr uint64_t kFallbackSignalSettings = 0x192254b8f50983bd;
constexpr uint64_t kPulsePointKey = 0x1111;
constexpr uint64_t kMarkedPoint = 0x48372f989dc9d75a;

// A character with only the named points a test gives it.
class SignalCharacter : public Character {
public:
    // A name that is not listed answers false and leaves out untouched; a listed one gives the
    // character's own position, so a signal's place is known.
    bool GetNamedPoint(uint64_t name, Vec4* out) const override {
        for (const uint64_t known : points) {
            if (known == name) {
                *out = transform.position;
                return true;
            }
        }
        return false;
    }
    RequestDriver* GetRequestDriver() const override { return driver; }
    bool IsActionBlocked() const override { return blocked; }

    std::vector<uint64_t> points;
    RequestDriver* driver = nullptr;
    bool blocked = false;
};

class FrameOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SignalBoard::Clear();
        settings_.distanceLimit = 50.0f;
        settings_.pulseRates[0] = 1.0f;  // a one-second period
        settings_.pointKey = kPulsePointKey;
        settings_.range = 8.0f;
        // The curve runs straight from (0, 0) to (1, 1), so a pulse's strength equals its phase
        // and can be worked out by hand.
        settings_.pulseCurve = &pulseCurve_;
        settings_.randomRangeCurve = &pulseCurve_;
        // The shortest and longest wait, in seconds, between two random signals.
        settings_.randomInterval = interval_;
        settings_.pointStrength = 2.0f;
        NameRegistry::Register(kFallbackSignalSettings, &settings_);
        SetPlayerCharacter(&player_);
        clock_.now = Units(1000);
        c_.clock = &clock_;
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        NameRegistry::Unregister(kFallbackSignalSettings);
        SignalBoard::Clear();
    }

    ScopedAssertThrow assertThrow_;
    CurvePoint pulsePoints_[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    Curve pulseCurve_{pulsePoints_, 2};
    float interval_[2] = {2.0f, 4.0f};
    SignalSettingsRecord settings_{};
    WorldEntity player_;
    EntityClock clock_{};
    SignalCharacter c_;
};

TEST_F(FrameOpsTest, ThePulseRestartsOnlyOnceItsPhasePassesTheBaseValue) {
    c_.points = {kPulsePointKey};
    // The stamp is one second old and the rate is 1, so the phase is exactly 1. Only a phase above
    // 1 starts a new cycle, as the call a millisecond later shows.
    c_.pulseSignalStamp = Units(999);
    Character::EmitPulseSignal(&c_);  // phase exactly 1: the cycle goes on
    EXPECT_EQ(c_.pulseSignalStamp, Units(999));
    clock_.now += SecondsToTime(0.001);
    Character::EmitPulseSignal(&c_);
    EXPECT_EQ(c_.pulseSignalStamp, clock_.now);

    // Both calls sent a signal. The first took its strength at phase 1, and the second took it
    // after the restart, at phase 0.
    ASSERT_EQ(SignalBoard::Count(), 2);
    WorldSignalRecord first;
    WorldSignalRecord second;
    EntityHandle emitter;
    SignalBoard::Get(0, &first, &emitter);
    SignalBoard::Get(1, &second, nullptr);
    EXPECT_EQ(emitter, c_.GetHandle());
    EXPECT_EQ(first.kind, 5);
    EXPECT_FLOAT_EQ(first.strength, 1.0f) << "the curve at the phase's end";
    EXPECT_FLOAT_EQ(second.strength, 0.0f) << "a fresh cycle";
}

TEST_F(FrameOpsTest, NoPulseWithoutPlayerInReachOrThePulsePoint) {
    Character::EmitPulseSignal(&c_);
    EXPECT_EQ(SignalBoard::Count(), 0) << "no pulse point";
    c_.points = {kPulsePointKey};
    // The limit is 50 and the player was never moved, so a distance of 100 is out of reach even
    // though the pulse point now exists.
    c_.transform.position = {100.0f, 0.0f, 0.0f, 1.0f};
    Character::EmitPulseSignal(&c_);
    EXPECT_EQ(SignalBoard::Count(), 0) << "beyond the distance limit";
    // The character goes back within reach with its point in place, which leaves the missing
    // record as the only reason for silence.
    NameRegistry::Unregister(kFallbackSignalSettings);
    c_.transform.position = {};
    Character::EmitPulseSignal(&c_);
    EXPECT_EQ(SignalBoard::Count(), 0) << "no settings record";
}

TEST_F(FrameOpsTest, ThePointSignalCarriesTheSettingsStrength) {
    c_.points = {kMarkedPoint};
    Character::EmitPointSignal(&c_);
    WorldSignalRecord signal;
    ASSERT_TRUE(SignalBoard::Get(0, &signal, nullptr));
    EXPECT_EQ(signal.kind, 1);
    EXPECT_EQ(signal.type, 0x2e339fcc7412253fu);
    EXPECT_FLOAT_EQ(signal.strength, 2.0f);
    EXPECT_FLOAT_EQ(signal.fourth, 2.0f);
    EXPECT_EQ(signal.flagWord, 1);
}

TEST_F(FrameOpsTest, ARandomSignalAtAMissingPointKeepsItsDueTime) {
    // A fixed seed makes the choice of point and the wait the same in each run.
    SeedRandom(11);
    // A due time equal to now already counts as due. The signal fails only for want of a point,
    // and the time stays put so that a later call can try again.
    c_.randomSignalDue = clock_.now;
    Character::EmitRandomPointSignal(&c_);
    EXPECT_EQ(SignalBoard::Count(), 0);
    EXPECT_EQ(c_.randomSignalDue, clock_.now);

    // With all these names known, the character has a point whichever one the random choice takes.
    c_.points = {0x48372f989dc9d75a, 0x6f90ea24cba33952, 0x248a136f41cc0c60, 0x52055f4aafe4ebbc,
                 0xd41ed9b92cd54446, 0xf405cba8ad93246a, 0xc0ad9fa5eb7b4b0c};
    // Three different values, so that a range copied to the wrong field of the signal would show.
    settings_.randomRanges[0] = 6.0f;
    settings_.randomRanges[1] = 7.0f;
    settings_.randomRanges[2] = 8.0f;
    Character::EmitRandomPointSignal(&c_);
    WorldSignalRecord signal;
    ASSERT_TRUE(SignalBoard::Get(0, &signal, nullptr));
    EXPECT_EQ(signal.range, 6.0f);
    EXPECT_EQ(signal.second, 7.0f);
    EXPECT_EQ(signal.third, 8.0f);
    // Which kind comes out depends on the random choice, so only its range is checked: 0 down to
    // -6, seven values for the seven points.
    EXPECT_LE(signal.kind, 0);
    EXPECT_GE(signal.kind, -6);
    // Once a signal is sent, the next falls due after a random wait between the two ends of
    // interval_, 2 to 4 seconds.
    EXPECT_GE(c_.randomSignalDue, clock_.now + SecondsToTime(2.0));
    EXPECT_LE(c_.randomSignalDue, clock_.now + SecondsToTime(4.0));

    Character::EmitRandomPointSignal(&c_);
    EXPECT_EQ(SignalBoard::Count(), 1) << "not due yet";
}

TEST_F(FrameOpsTest, TheExternalValueRisesToItsFloorAndMarksThePeak) {
    // A step gives the new level a weight of a tenth, which from 0 would reach only 0.1. The floor
    // of 0.25 for a level above the threshold is what lifts the value further.
    c_.externalLevel = 1.0f;
    c_.transform.position = {3.0f, 0.0f, 0.0f, 1.0f};
    Character::SmoothExternalValue(&c_);
    EXPECT_FLOAT_EQ(c_.externalValue, 1.0f);
    EXPECT_GE(c_.externalValueSmoothed, 0.25f);
    EXPECT_EQ(c_.externalPeakStamp, clock_.now);
    EXPECT_EQ(c_.externalPeakPoint, c_.transform.position);

    c_.externalLevel = 0.0f;
    c_.externalValueSmoothed = 0.1f;
    // The clock moves on so that a peak stamp written by mistake would differ from the one kept
    // from the first step.
    clock_.now += Units(1);
    Character::SmoothExternalValue(&c_);
    EXPECT_LT(c_.externalValueSmoothed, 0.1f);
    EXPECT_NE(c_.externalPeakStamp, clock_.now);

    c_.externalLevel = 0.5f;  // at the threshold: no floor
    c_.externalValueSmoothed = 0.2f;
    Character::SmoothExternalValue(&c_);
    // The result is 0.05 + 0.18 = 0.23. That is below the floor of 0.25, so it proves that a level
    // of exactly 0.5 does not get the floor.
    EXPECT_FLOAT_EQ(c_.externalValueSmoothed, 0.5f * 0.1f + 0.2f * 0.9f);
}

// A blocked character takes entry 11 of its list as the request target only in behaviour mode
// 0, or in mode 1 for less than 300 units after the mode was set.
TEST_F(FrameOpsTest, TheRequestTargetOfABlockedCharacterFollowsTheModeWindow) {
    constexpr uint64_t kTargetControllerType = 0xca8b41b00d755f6;
    Character::RequestDriver driver{};
    PointList list{};
    list.points[11].end = {4.0f, 0.0f, 4.0f, 1.0f};
    list.points[11].flags = 0x04;
    // Entry 11 gives no target while it is the only entry in use, so the list needs this second
    // one.
    list.points[4].flags = ProbePoint::kArmed;  // a second entry in use
    c_.driver = &driver;
    c_.lookAheadPoints = &list;
    c_.blocked = true;
    c_.behaviourState = BehaviourStateRecord::Create();
    ASSERT_NE(c_.behaviourState, nullptr);
    // Stands in for a running controller of that type; cleared before the slots are freed.
    ControllerSlot& current = c_.controllerSlots->bankA[c_.controllerSlots->bankAWinner];
    const uint64_t kept = current.type;
    current.type = kTargetControllerType;

    const struct {
        int32_t mode;
        int64_t unitsSinceMode;
        bool target;
    } cases[] = {{0, 5000, true}, {1, 299, true}, {1, 300, false}, {2, 0, false}};
    // Mode 0 has no time limit and passes at 5000 units. Mode 1 passes at 299 and fails at 300,
    // and mode 2 fails even when it was set just now.
    for (const auto& k : cases) {
        c_.behaviourState->mode = k.mode;
        c_.behaviourState->modeStamp = clock_.now - Units(k.unitsSinceMode);
        Character::UpdateRequestTarget(&c_);
        EXPECT_EQ(driver.targetFlag, k.target ? 1 : 0) << k.mode << " " << k.unitsSinceMode;
        // Without a target the kept point is reset to zero, so the target of an earlier row does
        // not linger.
        EXPECT_EQ(c_.requestTarget, k.target ? list.points[11].end : Vec4{})
            << k.mode << " " << k.unitsSinceMode;
    }
    // The slot gets its own type back before the character frees its slots, and the character lets
    // go of the list, which is a local of this test.
    current.type = kept;
    c_.lookAheadPoints = nullptr;
}

// Entry 11 gives its end point and its bit 2 as the flag; with bit 3 too the point is moved
// from the start toward the end by the entry's distance, and the flag is cleared either way.
TEST_F(FrameOpsTest, TheRequestTargetEntryIsMovedShortOfItsEndWhenItAsks) {
    constexpr uint64_t kTargetControllerType = 0xca8b41b00d755f6;
    Character::RequestDriver driver{};
    PointList list{};
    c_.driver = &driver;
    c_.lookAheadPoints = &list;
    c_.blocked = true;
    c_.behaviourState = BehaviourStateRecord::Create();
    ASSERT_NE(c_.behaviourState, nullptr);
    c_.behaviourState->mode = 0;
    ControllerSlot& current = c_.controllerSlots->bankA[c_.controllerSlots->bankAWinner];
    const uint64_t kept = current.type;
    current.type = kTargetControllerType;

    const Vec4 start{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 end{4.0f, 0.0f, 0.0f, 1.0f};
    const struct {
        const char* what;
        uint8_t flags;
        Vec4 end;
        float distance;
        bool otherEntry;
        Vec4 point;
        bool flag;
    } cases[] = {
        {"bit 2: the end point, flagged", 0x04, end, 2.0f, true, end, true},
        {"bits 2 and 3: moved by the distance", 0x0c, end, 2.5f, true, {2.5f, 0.0f, 0.0f, 1.0f}, false},
        {"below the minimum distance: not moved", 0x0c, end, 0.0f, true, end, false},
        {"start and end meet: at the start", 0x0c, start, 2.0f, true, start, false},
        {"bit 3 alone: the end point, not flagged", 0x08, end, 2.0f, true, end, false},
        {"a single entry: no target", 0x04, end, 2.0f, false, {}, false},
    };
    // With flags 0x0c and distance 2.5 the point goes from x = 0 toward x = 4 and stops at 2.5.
    // Distance 0 leaves it at the end, and when start and end meet there is no direction to move
    // in. In all three rows bit 3 clears the flag, moved or not.
    for (const auto& k : cases) {
        list.points[11].start = start;
        list.points[11].end = k.end;
        list.points[11].flags = k.flags;
        list.points[11].distance = k.distance;
        // The last row leaves entry 4 unused, so entry 11 stands alone and the target becomes the
        // zero point without a flag.
        list.points[4].flags = k.otherEntry ? ProbePoint::kArmed : 0;
        Character::UpdateRequestTarget(&c_);
        EXPECT_EQ(c_.requestTarget, k.point) << k.what;
        EXPECT_EQ(driver.targetPoint, k.point) << k.what;
        EXPECT_EQ(driver.targetFlag, k.flag ? 1 : 0) << k.what;
    }
    current.type = kept;
    c_.lookAheadPoints = nullptr;
}

// While the character may act, the driver gets the kept point and flag again.
TEST_F(FrameOpsTest, AnUnblockedCharacterHandsItsDriverTheKeptRequestTarget) {
    Character::RequestDriver driver{};
    c_.driver = &driver;
    c_.requestTarget = {1.0f, 2.0f, 3.0f, 1.0f};
    // The driver's flag is taken from the character's own bit, and the call must leave that bit
    // and the point as they were in both cases.
    for (const bool kept : {false, true}) {
        c_.awarenessFlags = kept ? Character::kRequestTargetFlag : 0;
        Character::UpdateRequestTarget(&c_);
        EXPECT_EQ(driver.targetFlag, kept ? 1 : 0) << kept;
        EXPECT_EQ(driver.targetPoint, (Vec4{1.0f, 2.0f, 3.0f, 1.0f})) << kept;
        EXPECT_EQ((c_.awarenessFlags & Character::kRequestTargetFlag) != 0, kept) << kept;
    }
}

// The latch shares the flag word with the request bit and must survive. The point is kept too,
// although there is no driver to receive it.
TEST_F(FrameOpsTest, WithoutADriverOnlyTheRequestFlagIsCleared) {
    c_.awarenessFlags = Character::kRequestTargetFlag | Character::kPlayerLookupLatch;
    c_.requestTarget = {1.0f, 2.0f, 3.0f, 1.0f};
    Character::UpdateRequestTarget(&c_);
    EXPECT_EQ(c_.awarenessFlags, Character::kPlayerLookupLatch);
    EXPECT_EQ(c_.requestTarget, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
}

// The pulse's strength is the curve at its phase, and the phase runs at the rate the session
// mode picks.
TEST_F(FrameOpsTest, TheSessionModePicksThePulseRate) {
    const int32_t savedMode = GetSessionMode();
    settings_.pulseRates[0] = 2.0f;
    settings_.pulseRates[1] = 4.0f;
    settings_.pulseRates[2] = 8.0f;
    c_.points = {kPulsePointKey};
    const struct {
        int32_t mode;
        float rate;
    } cases[] = {{0, 2.0f}, {2, 2.0f}, {3, 4.0f}, {4, 8.0f}, {5, 1.0f}};
    // After a tenth of a second the phase is a tenth of the rate: 0.2 in modes 0 and 2, 0.4 in
    // mode 3 and 0.8 in mode 4. Mode 5 uses none of the three rates and runs at 1, giving 0.1. No
    // phase passes 1, so no row restarts the cycle.
    for (const auto& k : cases) {
        SetSessionMode(k.mode);
        SignalBoard::Clear();
        c_.pulseSignalStamp = clock_.now - SecondsToTime(0.1f);
        Character::EmitPulseSignal(&c_);
        WorldSignalRecord signal;
        ASSERT_TRUE(SignalBoard::Get(0, &signal, nullptr)) << k.mode;
        EXPECT_NEAR(signal.strength, 0.1f * k.rate, 1e-4f) << k.mode;
    }
    SetSessionMode(savedMode);
}

}  // namespace
