#pragma once

// Module 30: a coordinated character with a known target engages it from interaction points.
// It acts at a point with an item task or a point task, moves between points with an approach
// move, and lets its slot-5 component act while that lasts. Each pass it keeps its item in
// hand, a variant-A character's proximity cue and pose scalar, and its timed status's mode up
// to date.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;
struct StateDescriptor;

class BehaviourModule30 : public BehaviourModule {
public:
    static constexpr const char* kName = "engagement from points";
    static constexpr uint64_t kItemTaskEvent = 0x3afc600f2547843a;
    static constexpr uint64_t kApproachEvent = 0x43943639a46abd8a;
    static constexpr uint64_t kCueStimulus = 0xf913f0fb4eb1602d;
    static constexpr uint64_t kRoleBlockKey = 0xcefe7301d3f21707;
    static constexpr uint64_t kApproachController = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kProbingKind = 0xe0b75b19922bd249;
    static constexpr int32_t kModeSlot = 6;
    // Once per 600 s a component action; 900 s of calm keep the item task; a role stamp older
    // than 600 s lets a point out of range go; spent points are remembered for 3000 s.
    static constexpr GameTime kComponentActionGap = 0x25800000000;
    static constexpr GameTime kActivityCalm = 0x38400000000;
    static constexpr GameTime kRoleGap = 0x25800000000;
    static constexpr GameTime kSpentMemory = 0xbb800000000;
    static constexpr int32_t kSpentUses = 10;
    static constexpr float kSearchRadius = 10.0f;
    static constexpr Vec4 kSearchOffset{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kRecordRadius = 2.0f;
    static constexpr float kClaimDistance = 5.0f;
    static constexpr float kCueRadius = 8.0f;
    static constexpr float kTurnOffset = 0.5f;
    static constexpr float kTurnSpeed = 1.5f;
    static constexpr float kScalarRate = 2.0f;
    static constexpr float kScalarCap = 1.5f;
    static constexpr float kScalarFloor = 0.5f;
    static constexpr float kSmallLength = 1e-4f;
    static constexpr int32_t kLowValue = 2;
    static constexpr float kOnPointDistance = 1.0f;
    static constexpr float kActionRange = 15.0f;
    static constexpr float kFacingConstant = 0.7f;
    static constexpr float kMemoryRadius = 2.0f;
    static constexpr float kFailureRadius = 2.0f;
    static constexpr float kCloseDistance = 3.0f;
    static constexpr float kCrowdDistance = 6.0f;
    static constexpr float kUnitFactor = 1.0f;
    static constexpr float kMoveSeconds = 1.0f;
    static constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
    static constexpr const char* kNoItemComponent = "module 30: the character has no item component";

    BehaviourModule30() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;
    const char* GetStateName() const override;

    static bool IsEligible(Character* character);
    // *out := the handle when it names a live character, else the empty handle.
    static EntityHandle* CharacterHandleOnly(EntityHandle* out, const EntityHandle& handle);
    const char* GetDebugText() const { return ""; }
    static int32_t GetPointKindA(const Character* character);
    static int32_t GetPointKindB(const Character* character);
    bool FindPoint(InteractionRecord* out, bool allowSecondKind);
    static void UpdateModeCode(Character* character);
    bool TryStartComponentAction();
    // The module's chosen point := the record, and the approach starts (again) from there.
    void TakePoint(const InteractionRecord& point);
    // The spot is remembered as spent and the held point given up.
    static void ForgetPoint(Character* character);
    // A point use of the kind that the character may go on with.
    static bool UsePoint(Character* character, int32_t kind);
    void ChooseNextState();
    // The per-pass pose-scalar step of a variant-A character: s moves toward the goal that its
    // speed and the turn of its path ahead give.
    static void UpdatePoseScalar(Character* character);

    static const StateDescriptor kItemTaskState;
    static const StateDescriptor kPointTaskState;
    static const StateDescriptor kApproachState;
    static const StateDescriptor kComponentActionState;

    InteractionRecord chosenPoint;
    GameTime componentActionStamp = 0;
    uint8_t stopRequested = 0;
    uint8_t cuePlayed = 0;
};
