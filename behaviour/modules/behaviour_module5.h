#pragma once

// Module 5: a variant-E character engages the entity its knowledge tracks. It walks to an
// approach point near it, holds there, acts on it for a drawn time once it has rested long
// enough and its group stands by it, and moves off along its own motion when it must retreat.
// It holds its group's engage role while it runs, tells the group when it ends, raises a
// one-time event per activation and answers three messages.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/interaction.h"
#include "engine/world/transform.h"

class CharacterVariantE;

class BehaviourModule5 : public BehaviourModule {
public:
    static constexpr const char* kName = "engage tracked target";
    static constexpr uint64_t kEngageRole = 0x150d50340ed615b9;
    static constexpr uint64_t kApproachRole = 0x685cb05372a4a120;
    static constexpr uint64_t kStanceRole = 0x3452d12a5fdb629e;
    static constexpr uint64_t kGlobalSwitch = 0xcf3bc60ecff25ede;
    static constexpr uint64_t kApproachSwitch = HashName64("engage approach switch", 22);
    static constexpr uint64_t kOnceEvent = 0x78ce94a65f2490a7;
    static constexpr uint64_t kEndMessage = 0x641069a1d26e0a0d;
    static constexpr uint64_t kActionStateQuery = 0x21c26515bdd825f4;
    static constexpr uint64_t kLaunchMessage = 0x978cd48c8a8a8674;
    static constexpr uint64_t kUseItemMessage = 0xeb782e281cd582e1;
    static constexpr uint64_t kDefaultItemKey = 0x784a7089a57078e0;
    static constexpr uint64_t kApproachValueEvent = 0x3bbed95e1cfc7b54;
    static constexpr uint64_t kHoldValueEvent = 0x6ea52bedbb034e93;
    static constexpr uint64_t kValueEventValue = 0xa72f7b764c09639d;
    static constexpr uint64_t kApproachPendingAction = 0x66ee62dcbe1d02fd;
    static constexpr uint64_t kRetreatKind = 0xabfe23c45dfe3050;
    static constexpr uint64_t kHoldTaskType = 0xa2683f0f5ca9f585;
    static constexpr uint64_t kMoveParamsType = HashName64("engage tracked target move", 26);
    // Bits of moduleFlags.
    static constexpr uint8_t kBlocked = 0x01;
    static constexpr uint8_t kOwnerRecordValid = 0x02;
    static constexpr uint8_t kEventRaised = 0x04;
    static constexpr int32_t kItemKindKeepsChecks = 20;
    static constexpr int32_t kTalkingTypeCode = 6;
    static constexpr int32_t kApproachNavMode = 11;
    static constexpr int32_t kHoldNavMode = 12;
    static constexpr int32_t kFreePointKind = 4;
    static constexpr uint32_t kRelaxedGroupGate = 1u << 11;
    // The time limits, in seconds.
    static constexpr int64_t kRecentDisturbanceSeconds = 150;
    static constexpr int64_t kOnceEventSeconds = 900;
    static constexpr int64_t kHoldEvaluateSeconds = 300;
    static constexpr int64_t kHoldRestartSeconds = 600;
    static constexpr int64_t kSubjectSeenSeconds = 300;
    static constexpr int64_t kSubjectLongSeconds = 1500;
    static constexpr int64_t kRetreatGiveUpSeconds = 900;
    static constexpr int64_t kRetreatSeenSeconds = 300;
    // An approach keeps navigation mode 11 for this many completed moves.
    static constexpr uint8_t kModeElevenMoves = 8;

    static const StateDescriptor kApproachState;
    static const StateDescriptor kHoldState;
    static const StateDescriptor kActState;
    static const StateDescriptor kRetreatState;

    BehaviourModule5() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    // The continuation test: false once blocked or no longer engaged, true at once with an item
    // in hand other than kind 20; else it keeps its role and control target up to date and
    // answers the state's idle test.
    bool Update(Character* character) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    void End(Character* character) override;
    size_t GetLargestStateSize() const override;

    void Block() { moduleFlags |= kBlocked; }
    bool IsEngaged() const;
    // The state's name (or a default) and whether the owner is within its timed window.
    const char* Describe(char* out, size_t capacity) const;
    float GetTimeFactor() const;
    bool IsIn(const StateDescriptor* state) const;
    void EnterApproachState();
    void EnterHoldState();
    void EnterActState();
    void EnterRetreatState();
    // Seconds the current state has run, on the owner's clock.
    GameTime TimeInState() const;

    // Draws the act's duration and distance and the rest after it from the required entry.
    void DrawTimes(CharacterVariantE* e);
    // Where to approach the tracked record's subject from: a destination, an interaction point
    // to claim (invalid for none) and the distance the move may stop short of it.
    bool ComputeApproach(Transform* out, InteractionRecord* outRecord, float* outDistance) const;
    bool GoToApproachPoint();
    bool MoveAlongMotion();
    bool EvaluateHold();
    bool ShouldAct(GameTime inState) const;

    // The state callbacks; the ticks answer whether the state goes on.
    void ApproachEnter();
    bool ApproachTick();
    void ApproachExit();
    void HoldEnter();
    bool HoldTick();
    void HoldExit();
    void ActEnter();
    bool ActTick();
    void ActExit();
    void RetreatEnter();
    bool RetreatTick();

    uint8_t spareByte = 0;
    uint64_t spareWords[2] = {};
    GameTime spareStamp = kNeverTime;
    float actRange = 0.0f;
    float restTime = 0.0f;
    GameTime actDuration = 0;
    GameTime restStart = kNeverTime;
    Vec4 ownerRecordValue{};
    uint8_t moduleFlags = 0;
    GameTime stateEnteredAt = 0;  // on the owner's clock
};
