#pragma once

// Module 32: a rider with a firing curve record alternates between waiting an interval and
// firing at its primary record's subject while it is otherwise idle. The interval's bounds and
// the delay before firing are curves over the horizontal distance to the subject.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/data/curve.h"

class Character;
class TaskNode;
struct StateDescriptor;

// The named record a variant C's curve reference names: seconds over distance.
struct FiringCurveRecord {
    Curve minInterval;
    Curve maxInterval;
    Curve fireDelay;
};

class BehaviourModule32 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule32";
    static constexpr uint64_t kAimController = 0x23dfcc0b7c7bb7dd;
    static constexpr int32_t kResetSlot = 6;
    static constexpr float kControllerSeconds = 1.0f;
    // The subject must have been known this recently for the interval to elapse.
    static constexpr GameTime kKnownWindow = GameTime{300} << 32;
    // A firing task goes on while its subject was known this recently.
    static constexpr GameTime kFiringKnownWindow = GameTime{1050} << 32;

    BehaviourModule32() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kIntervalState;
    static const StateDescriptor kFireState;
    static bool EnterIntervalState(BehaviourModule32* module);
    static bool EnterFireState(BehaviourModule32* module);
    // Idle, riding a live carrier, not restricted, a variant C with a curve record and an
    // active primary record.
    static bool CanEngage(Character* character);
    // The curve record of a variant C, or null.
    static const FiringCurveRecord* GetCurves(const Character* character);
    // The horizontal distance to the primary record's position.
    static float SubjectDistance(const Character* character);
    // Whether the record's subject was known within the window.
    static bool IsKnownWithin(const Character* character, GameTime window);
    // The interval's elapse test: redraws the next fire time when the interval it gives lies
    // outside the curves' bounds at the current distance.
    static bool FireTimingElapsed(Character* character, GameTime start, GameTime* nextFireTime);
    // The state's developer text into out (at most size bytes).
    static void Describe(const BehaviourModule32* module, char* out, size_t size);

    uint8_t stopRequested = 0;
};

// The character's current task when it is a Task69B1, else null.
TaskNode* GetCurrentTask69B1(const Character* character);
