#pragma once

// The attack-slot task: the combat selector's attack step. It asks the combat settings
// service for an attack slot for the character (a place and an index) and ends with the
// answer; on end it hands the attacker role back to the character's coordinator.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "tasks/task3be0.h"

struct TaskAEAAParams {
    static constexpr uint64_t kTypeId = 0x0aeaa4faab9858e9;
    uint64_t type = kTypeId;
    uint8_t releaseRole = 1;
    static TaskAEAAParams* Init(TaskAEAAParams* params, uint64_t type = 0);
};

class TaskAEAA : public Task3BE0 {
public:
    static constexpr uint64_t kTypeId = TaskAEAAParams::kTypeId;
    static constexpr uint64_t kSlotRefused = 0x013fefdf48049d43;
    static constexpr uint64_t kAttackerRole = 0x685cb05372a4a120;

    explicit TaskAEAA(const TaskAEAAParams* record);
    ~TaskAEAA() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;

    // False once the node has ended; else copies the slot to the outputs given.
    bool GetAttackSlot(LocationRef* location, int32_t* index) const;

    TaskAEAAParams params;
    LocationRef slotLocation;
    int32_t slotIndex = -1;
    uint8_t roleHeld = 0;
};
