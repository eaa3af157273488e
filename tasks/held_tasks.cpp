#include "tasks/held_tasks.h"

#include <cstring>

#include "engine/world/sight_world.h"

namespace {

struct HeldType {
    TaskTypeDescriptor* descriptor;
    const char* name;
    uint64_t typeId;
    TaskFactory factory;
    uint32_t nodeSize;
    uint32_t paramsSize;
    uint64_t parentTypeId;
};

template <typename T, typename Params>
HeldType Held(const char* name, uint64_t parent) {
    return {&T::descriptor, name, T::kTypeId, &T::Create, sizeof(T), sizeof(Params), parent};
}

TaskTypeDescriptor g_task1D63{};

const bool kRegistered = [] {
    const HeldType types[] = {
        Held<Task42A7, Task42A7Params>("Task42A7", StateTask::kTypeId),
        Held<TaskF192, TaskF192Params>("TaskF192", StateTask::kTypeId),
        Held<Task8176, Task8176Params>("Task8176", StateTask::kTypeId),
        Held<TaskE1F4, TaskE1F4Params>("TaskE1F4", StateTask::kTypeId),
        {&g_task1D63, "Task1D63", Task1D63::kTypeId, &Task1D63::Create, sizeof(Task1D63), 0, kTaskNodeTypeId},
    };
    for (const HeldType& type : types)
        TaskTypeRegistry::Register(type.descriptor, type.name, type.typeId, type.factory, type.nodeSize,
                                   type.paramsSize, type.parentTypeId);
    return true;
}();

template <typename T>
T* Reset(T* params) {
    *params = T{};
    return params;
}

}  // namespace

Task718DParams* Task718DParams::Init(Task718DParams* params, int32_t actionMode, int32_t countLimit) {
    Reset(params);
    Task8888Params::Init(&params->action);
    params->actionMode = actionMode;
    params->countLimit = countLimit;
    return params;
}

Task5E3EParams* Task5E3EParams::Init(Task5E3EParams* params) {
    return Reset(params);
}

TaskE1F4Params* TaskE1F4Params::Init(TaskE1F4Params* params) {
    return Reset(params);
}

TaskFC99Params* TaskFC99Params::Init(TaskFC99Params* params) {
    return Reset(params);
}

Task42A7Params* Task42A7Params::Init(Task42A7Params* params) {
    Reset(params);
    Transform::InitIdentity(&params->targetTransform);
    params->settings.moveMode = 3;
    params->settings.floatSettingC = 0.0f;
    return params;
}

TaskF192Params* TaskF192Params::Init(TaskF192Params* params, uint32_t object, int32_t moveMode) {
    Reset(params);
    params->object = object;
    params->moveMode = moveMode;
    return params;
}

TaskF192Params* TaskF192Params::InitNearest(TaskF192Params* params, const WorldEntity* character,
                                            const Vec4& point, float radius, int32_t moveMode) {
    Init(params, ObjectId::kNone, moveMode);
    if (Entity::TestState(character, kReleaseOnlyState)) params->useDuration = UseUntilReleased;
    EngineObject* found[kNearestQueryCount];
    const int32_t count = ObjectId::QueryNear(point, radius, found, kNearestQueryCount);
    float nearest = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (found[i]->kind != kUsableKind) continue;
        const float distance = EngineObject::DistanceTo(found[i], point, 0);
        if (params->object != ObjectId::kNone && distance >= nearest) continue;
        params->object = found[i]->id;
        nearest = distance;
    }
    return params;
}

Task3F2DParams* Task3F2DParams::Init(Task3F2DParams* params) {
    return Reset(params);
}

Task8176Params* Task8176Params::Init(Task8176Params* params) {
    Reset(params);
    MoveToTaskParams::Init(&params->move);
    return params;
}

Task78BBParams* Task78BBParams::Init(Task78BBParams* params, uint64_t type) {
    Reset(params);
    if (type != 0) params->type = type;
    params->settings.floatSettingC = 1.0f;
    return params;
}

UseInteractiveEntityTaskParams* UseInteractiveEntityTaskParams::Init(UseInteractiveEntityTaskParams* params,
                                                                     uint32_t target, int32_t value) {
    Reset(params);
    params->target = target;
    params->value = value;
    return params;
}

TaskNode* Task1D63::Create(const void* params, void* memory) {
    return CreateTaskNode<Task1D63, void>(params, memory);
}

const TaskTypeDescriptor* Task1D63::StaticType() {
    return TaskTypeRegistry::Built(&g_task1D63);
}
