#pragma once

// The combat behaviour selector: runs a character's fight against the target its event
// memory tracks by switching between five behaviours, each a state that pushes one sub-task:
// the attack step, the engagement, a run to the target's last known place, taking a spot the
// slot-23 component offers, and standing still. Each tick it also has the character react to
// carriers driving at it. It never completes by itself.

#include <cstdint>

#include "tasks/task3be0.h"

struct ActorCoordinator;

// The hold task's record, kept by the behaviour modules that push it: bit 0 of flags lets the
// attack state be entered, bit 1 the engagement from the attack and stand states.
struct TaskDDC6Params {
    static constexpr uint64_t kTypeId = 0xddc6333004a302c9;
    static constexpr uint8_t kMayAttack = 0x01;
    static constexpr uint8_t kMayEngage = 0x02;
    uint64_t type = kTypeId;
    uint8_t flags = kMayAttack | kMayEngage;
    static TaskDDC6Params* Init(TaskDDC6Params* params, uint64_t type = 0);
    static void SetSwitches(TaskDDC6Params* params, bool on);
};

class TaskDDC6 : public Task3BE0 {
public:
    static constexpr uint64_t kTypeId = TaskDDC6Params::kTypeId;
    static constexpr uint64_t kAttackerRole = 0x685cb05372a4a120;
    static constexpr uint64_t kPlainLook = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kEngageEndLook = 0x80293dc76e049d6f;
    static constexpr uint64_t kStandStateHash = 0xae6346110e96862b;
    static constexpr uint64_t kNoThreatScanModule = 0x1e78710db1a14e34;
    static constexpr GameTime kRushCooldown = 0x70800000000;  // 1800 units
    static constexpr uint64_t kItemActionBit = uint64_t{1} << 56;
    static constexpr float StopBlend = 0.2f;
    static constexpr float RushMaxDistance = 30.0f;
    static constexpr float RushNearDistance = 5.0f;
    static constexpr float RushNearLimit = 8.0f;
    static constexpr float RushFarLimit = 45.0f;
    static constexpr float RushSlope = (RushFarLimit - RushNearLimit) / (RushMaxDistance - RushNearDistance);
    static constexpr float ThreatRadiusSq = 4.0f;

    explicit TaskDDC6(const TaskDDC6Params* record);
    ~TaskDDC6() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;

    void ScanThreats();
    void CheckThreat(const KnowledgeEntryBase* entry);
    bool IsRushReady() const;
    // The attack may be taken: the switch, the engagement record and the coordinator agree.
    bool MayAttackNow() const;
    void NoOperation() {}

    void EnterSpotState();
    void EnterAttackState();
    void EnterEngageState();
    void EnterRushState();
    void EnterStandState();

    static const StateDescriptor kSpotState;
    static const StateDescriptor kAttackState;
    static const StateDescriptor kEngageState;
    static const StateDescriptor kRushState;
    static const StateDescriptor kStandState;
    bool IsInState(const StateDescriptor* state) const {
        const RunnerState* current = runner.GetCurrent();
        return current != nullptr && current->descriptor == state;
    }

    TaskDDC6Params params;
    // The engine object the node carries (its kind is the engine's).
    uint64_t embeddedObject[2] = {};
    uint8_t firstStateAttack = 0;
};
