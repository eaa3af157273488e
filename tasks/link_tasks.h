#pragma once

// Two small tasks around objects a character uses: TaskCB93 places an object of a given kind
// near a position, facing the character, has the character use it and removes it afterwards;
// Task5B10 keeps the character's link component applied while it waits.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// ---- results ----
constexpr uint64_t kPlaceNoKind = 0xa37e0110686bcd0b;
constexpr uint64_t kPlaceNoPoint = 0x755a54acd8453f7c;
constexpr uint64_t kPlaceTooFar = 0xeee7ea01ca87c212;
constexpr uint64_t kPlaceNoOwner = 0x330ee68911165955;
constexpr uint64_t kPlaceSpawnFailed = 0xe75a06f63da4920e;
constexpr uint64_t kLinkWaitNoComponent = 0x6c5addc377d2d55d;
constexpr uint64_t kLinkWaitNoTarget = 0xe5b5a561d08d9e38;
// The message that ends the link wait at once.
constexpr uint64_t kLinkWaitStopMessage = 0x5f8dcdf58fde240d;

struct TaskCB93Params {
    static constexpr uint64_t kTypeId = 0xcb9364502fb1d043;
    uint64_t type = kTypeId;
    Vec4 position{};
    int32_t useMode = 0;
    uint64_t objectKind = 0;  // the data key of the object to place
    static TaskCB93Params* Init(TaskCB93Params* params);
};

struct Task5B10Params {
    static constexpr uint64_t kTypeId = 0x5b10480d3da5ff29;
    uint64_t type = kTypeId;
    GameTime duration = ZeroTimeSpan;
    static Task5B10Params* Init(Task5B10Params* params);
};

class TaskCB93 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = TaskCB93Params::kTypeId;
    // The navigation search radius around the position, and the largest squared distance from
    // the position to the point found.
    static constexpr float PlaceSearchRadius = 2.0f;
    static constexpr float PlaceMaxDistance = 4.0f;

    explicit TaskCB93(const TaskCB93Params* record);
    ~TaskCB93() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;

    TaskCB93Params params;
    EntityHandle placedObject;
};

class Task5B10 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = Task5B10Params::kTypeId;

    explicit Task5B10(const Task5B10Params* record);
    ~Task5B10() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    bool OnResume() override;
    void Update() override;
    void OnMessage(NamedMessage* message) override;

    Task5B10Params params;
};
