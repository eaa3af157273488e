#pragma once

// Two small tasks of the variant characters that act at points: one turns toward a given
// point or takes a free interaction point of its kind and runs the slot-4 action there, paced
// by the coordinator's shared stamp; the other engages the tracked target and completes when
// that ends, taking a spot instead while its indexed record is in the stand mode.

#include <cstdint>

#include "engine/interaction/interaction.h"
#include "engine/world/transform.h"
#include "tasks/held_tasks.h"
#include "tasks/state_task.h"

class Character;

class Task3F2D : public TaskNode {
public:
    static constexpr uint64_t kTypeId = Task3F2DParams::kTypeId;
    static constexpr uint64_t kNoFreePoint = 0x94393de236d34839;
    static constexpr uint64_t kActionFailed = 0x9afbebb754a195d1;
    static constexpr int32_t kPointKind = 77;
    static constexpr int32_t kActionKind = 1024;
    static constexpr GameTime kPace = 0x9600000000;  // 150 units
    static constexpr uint8_t kActingBit = 0x02;
    static constexpr uint8_t kFreeBit = 0x04;
    static constexpr float kDebugMarkerRadius = 0.2f;

    explicit Task3F2D(const Task3F2DParams* record);
    ~Task3F2D() override { TaskNode::Destroy(this); }
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    // A line from the character to its target point (its free point without a given one) and a
    // marker there; nothing while neither is known.
    void DrawDebug() const;

    Task3F2DParams params;
    InteractionRecord pointRecord{};
    uint8_t marked = 0;
};

struct TaskA268Params {
    static constexpr uint64_t kTypeId = 0xa2683f0f5ca9f585;
    static constexpr uint8_t kEventPending = 0x01;
    uint64_t type = kTypeId;
    uint8_t flags = 0;
    static TaskA268Params* Init(TaskA268Params* params, uint64_t type = 0);
};

class TaskA268 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskA268Params::kTypeId;
    static constexpr uint64_t kEventMessage = 0x41431f2bbdc5fd3d;
    static constexpr uint64_t kPlainLook = 0x23dfcc0b7c7bb7dd;
    static constexpr uint64_t kSpotStateHash = 0xae6346110e96862b;
    static constexpr float StopBlend = 0.2f;

    explicit TaskA268(const TaskA268Params* record);
    ~TaskA268() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override { EnterEngageState(); }
    bool ReportsNothing() const { return false; }

    void EnterEngageState();
    void EnterSpotState();
    static const StateDescriptor kEngageState;
    static const StateDescriptor kSpotState;
    Character* OwnerCharacter() const;

    TaskA268Params params;
    uint8_t slotActive = 0;
};
