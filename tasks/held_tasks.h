#pragma once

// The parameter records of the task types that behaviour modules hand to characters, each
// with its Init defaults, so callers fill them as they will for good; the nodes that run them
// are included below.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/navigation/move_settings.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "tasks/controller_request.h"
#include "tasks/move_to_task.h"
#include "tasks/movement_task.h"
#include "tasks/state_task.h"
#include "tasks/task12c1.h"
#include "tasks/task1d63.h"
#include "tasks/task4dbd.h"
#include "tasks/task69b1.h"
#include "tasks/task8176.h"
#include "tasks/task8888.h"
#include "tasks/taskd828.h"
#include "tasks/taske1f4.h"
#include "tasks/taskf192.h"

// ---- parameter records, fields in their record order; Init gives the defaults ----

struct Task718DParams {
    static constexpr uint64_t kTypeId = 0x718dab3a950371ac;
    uint64_t type = kTypeId;
    Task8888Params action;
    int32_t actionMode = 2;
    int32_t countLimit = -1;  // negative: no limit
    static Task718DParams* Init(Task718DParams* params, int32_t actionMode = 2, int32_t countLimit = -1);
};

struct Task5E3EParams {
    static constexpr uint64_t kTypeId = 0x05e3e0c49262ead4;
    static constexpr int32_t kTurnToEntity = 0;
    static constexpr int32_t kTurnToPoint = 1;
    uint64_t type = kTypeId;
    int32_t mode = kTurnToPoint;
    Vec4 point{};  // in the character's frame
    EntityHandle target;
    uint8_t runAction = 0;
    static Task5E3EParams* Init(Task5E3EParams* params);
};

struct TaskFC99Params {
    static constexpr uint64_t kTypeId = 0xfc99cc6c4987f4f0;
    // The start request's vector when the caller gives none.
    static constexpr Vec4 kDefaultRequestVector{0.0f, 0.0f, 0.0f, 1.0f};
    uint64_t type = kTypeId;
    Vec4 target{};
    Vec4 secondVector{};
    uint64_t requestKey = 0;
    uint64_t requestValue = 0;
    Vec4 requestVector = kDefaultRequestVector;
    int32_t actionKind = 2;
    uint64_t requestId = 0;
    uint8_t options = 0;
    float requestFloat = -1.0f;
    uint8_t requestByte = 0;
    // The entity whose point `target` is, when the caller names one (empty otherwise).
    EntityHandle targetHandle;
    static TaskFC99Params* Init(TaskFC99Params* params);
};

struct Task42A7Params {
    static constexpr uint64_t kTypeId = 0x42a7d4c2b027b91d;
    uint64_t type = kTypeId;
    Transform targetTransform;
    LocationRef targetLocation;
    MoveSettings settings;
    uint64_t recordName = 0;
    int32_t approachMoveMode = 3;  // 3 or more: none
    uint8_t waitWhenBlocked = 0;
    uint8_t finishOnBlockTimeout = 0;
    static Task42A7Params* Init(Task42A7Params* params);
};

struct Task3F2DParams {
    static constexpr uint64_t kTypeId = 0x03f2d24e6d60f8e0;
    uint64_t type = kTypeId;
    Vec4 point{};  // in the character's frame
    int32_t hasPoint = 0;
    static Task3F2DParams* Init(Task3F2DParams* params);
};

struct Task78BBParams {
    static constexpr uint64_t kTypeId = 0x78bbc8207a35bdb6;
    uint64_t type = kTypeId;
    Vec4 targetPosition{};
    MoveSettings settings;
    Vec4 facingPoint{};  // valid only with hasFacingPoint
    ControllerRequest controllerRequest;
    uint8_t hasFacingPoint = 0;
    // The type given, or the record's own for 0.
    static Task78BBParams* Init(Task78BBParams* params, uint64_t type = 0);
};

struct UseInteractiveEntityTaskParams {
    static constexpr uint64_t kTypeId = 0x46f9879bc6b6c976;
    // The controller slot 2 takes while the character approaches, unless the caller names one.
    static constexpr uint64_t kApproachController = 0xc92e387fc4a96e1d;
    uint64_t type = kTypeId;
    uint32_t target = ObjectId::kNone;
    int32_t value = 0;
    uint64_t moveSettingA = 0;
    uint64_t moveSettingB = 0;
    ControllerRequest request{0, kApproachController, {}};
    EntityHandle partner;
    float moveValue = -1.0f;
    uint8_t useController = 1;
    uint8_t waitForCondition = 0;
    uint8_t forceFlag = 0;
    uint8_t finishOnTimeout = 0;
    static UseInteractiveEntityTaskParams* Init(UseInteractiveEntityTaskParams* params,
                                                uint32_t target = ObjectId::kNone, int32_t value = 0);
};

// The approach-point task, over the record above.
#include "tasks/task42a7.h"
// The turning, component-action, steering and repeated-action tasks, each with its own steps.
#include "tasks/action_tasks.h"
#include "tasks/use_interactive_entity_task.h"
// The point action and combat selector tasks that behaviour modules push.
#include "tasks/point_action_tasks.h"
#include "tasks/taskddc6.h"
