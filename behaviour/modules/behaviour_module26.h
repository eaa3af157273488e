#pragma once

// Module 26: ambient life of a group around a linked object. On its first activation the
// character announces itself, turns to face the farthest of the object's eight points, walks to
// the nearest and stays there looking at a point for a while; then, and on every later
// activation at once, it wanders about the group's anchor, choosing free directions among 64
// sectors around it. Cues play at random intervals while it runs.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;

class BehaviourModule26 : public BehaviourModule {
public:
    static constexpr const char* kName = "BehaviourModule26";
    // What the module names itself by: the move type of its wander steps and the cue stimulus
    // of a group that holds or a visit just made.
    static constexpr uint64_t kModuleId = 0x2661a4d1b3c5e726;
    static constexpr uint64_t kPlainStimulus = 0x9a46777ffcbf5cb0;
    static constexpr uint64_t kLookController = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kMoveController = 0x2118ed24947fa80b;
    static constexpr uint64_t kMarkedPointKey = 0x48372f989dc9d75a;
    static constexpr uint64_t kVisitObjectKey = 0x7338a7579562a8a1;
    // The linked object's eight points, by socket key.
    static constexpr uint64_t kPointKeys[8] = {0x26c8b0d2f1a30001, 0x26c8b0d2f1a30002, 0x26c8b0d2f1a30003,
                                               0x26c8b0d2f1a30004, 0x26c8b0d2f1a30005, 0x26c8b0d2f1a30006,
                                               0x26c8b0d2f1a30007, 0x26c8b0d2f1a30008};
    // What a point search gives when no point qualifies; a usable point lies within the bound.
    static constexpr Vec4 kNoPoint{1.0e30f, 1.0e30f, 1.0e30f, 0.0f};
    static constexpr float kCoordinateBound = 1.0e5f;
    // The group must have been stamped more than this long ago (141 s).
    static constexpr GameTime kGroupSettle = GameTime{141} << 32;
    // The wait after the group's stamp by how far the farthest point lies ahead (h): W0 behind,
    // W1 once h reaches H1, and a slope between.
    static constexpr float kWaitBehind = 300.0f;
    static constexpr float kWaitAhead = 150.0f;
    static constexpr float kAheadBound = 0.75f;
    static constexpr float kWaitSlope = 200.0f;
    static constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
    // Obstacles: the band around the character they count in (the vertical offset weighed up),
    // the room kept beside one and the distance below which one is ignored.
    static constexpr float kObstacleBand = 12.0f;
    static constexpr float kVerticalScale = 2.0f;
    static constexpr float kObstacleMargin = 0.5f;
    static constexpr float kObstacleMinDistance = 0.1f;
    static constexpr int32_t kSectors = 64;
    // Wander steps: a length of D0 plus up to D1, a turn of A0 plus up to A1 radians either way.
    static constexpr float kStepMin = 2.0f;
    static constexpr float kStepRange = 4.0f;
    static constexpr float kTurnMin = 0.25f;
    static constexpr float kTurnRange = 0.5f;
    static constexpr float kFailStep = 0.25f;
    static constexpr float kFailLimit = 2.0f;
    static constexpr float kControllerSeconds = 1.0f;
    static constexpr float kFaceSeconds = 1.0f;
    static constexpr float kMoveOption = 1.0f;
    // A visit point this far away (squared) or more is walked to in the task's far mode.
    static constexpr float kFarVisitSq = 4.0f;
    static constexpr float kStatusSeconds = 3.75f;
    static constexpr const char* kStartMessage = "ambient visit starts";
    static constexpr const char* kEndMessage = "ambient visit ends";

    BehaviourModule26() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kVisitState;
    static const StateDescriptor kFaceState;
    static const StateDescriptor kWanderState;
    static bool EnterVisitState(BehaviourModule26* module);
    static bool EnterFaceState(BehaviourModule26* module);
    static bool EnterWanderState(BehaviourModule26* module);

    // The character's knowledge lets it engage and its group of kind 1 takes part, settled.
    static bool CanEngage(const Character* character);
    // The nearest or farthest of the linked object's points; kNoPoint for none.
    static Vec4 FindPoint(const Character* character, bool nearest);
    static bool IsUsable(const Vec4& point);
    // The sectors (bit n: sector n) the obstacles around `position` occupy.
    static uint64_t ComputeOccupiedSectors(const Vec4& position);
    // The next wander point from `position` about `anchor`, avoiding the occupied sectors.
    static Vec4 PickWanderPoint(const Vec4& position, const Vec4& anchor, uint64_t occupied, float failTime);

    GameTime visitStart = kNeverTime;
    GameTime nextCueTime = kNeverTime;
    uint8_t stopRequested = 0;
    uint8_t announced = 0;
};
