#pragma once

// The repeated action task: keeps a character acting one cycle after another. Each cycle is a
// probe towards its primary record's subject while its timed status does not cover that point,
// else an item action that carries the task's own action record. Cycles that end done are
// counted; the first that ends with another result ends the task with it. While it runs the
// task reacts to threats and subjects ahead of the character.

#include <cstdint>

#include "engine/core/game_time.h"
#include "tasks/state_task.h"
#include "tasks/task8888.h"

class Character;
class KnowledgeEntryBase;

struct TaskF4A6Params {
    static constexpr uint64_t kTypeId = 0xf4a6168e075e82ab;
    uint64_t type = kTypeId;
    // Every item-action cycle carries it; its controller holds slot 2 while the task runs.
    Task8888Params action;
    // Bit 2: the task was handed over by a module; bit 3: the character may use feature B.
    static constexpr uint8_t kHandedOver = 0x04;
    static constexpr uint8_t kFeatureB = 0x08;
    uint8_t flags = 0;
    static TaskF4A6Params* Init(TaskF4A6Params* params);
};

class TaskF4A6 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskF4A6Params::kTypeId;
    // The probe cycle and the item-action cycle.
    static constexpr uint64_t kProbeTask = 0x9bede3446acba540;
    static constexpr uint64_t kActionTask = 0x718dab3a950371ac;
    // Characters of this kind probe a point their timed status does not cover first.
    static constexpr uint64_t kProbingKind = 0xe0b75b19922bd249;
    static constexpr GameTime kCoverWindow = 0xbb800000000;  // 3000 units
    // The role the coordinator hears of when the cycles stop.
    static constexpr uint64_t kCycleRole = 0x642f32b34d3effb6;

    explicit TaskF4A6(const TaskF4A6Params* record);
    ~TaskF4A6() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;

    Character* GetOwnerCharacter() const;
    // The next cycle as a sub-task: the probe, or the item action.
    void PushNextCycle(Character* character);
    // One tick of the cycle state; false once the node has finished.
    bool Cycle(GameTime* lastScanTime);
    // A threat that the entry names, coming at the character from ahead: the character reacts
    // to it and the answer is true.
    static bool ReactToThreatAhead(KnowledgeEntryBase* entry, Character* character);

    // The character's feature-B answer as the task's owner last gave it.
    void SetFeatureFlag(bool on);

    TaskF4A6Params params;
    uint16_t completedCycles = 0;
    uint8_t slotActive = 0;  // it put the action's controller into slot 2
};
