/*
 * Prepares task parameter records: each Init overwrites the whole record with its defaults through
 * Reset, then sets the fields that differ and returns the same pointer.
 */
#include "tasks/held_tasks.h"

#include <cstring>

#include "engine/actors/sight_world.h"

namespace {

template <typename T>
T* Reset(T* params) {
    *params = T{};
    return params;
}

}  // namespace

Task718DParams* Task718DParams::Init(Task718DParams* params, int32_t actionMode, int32_t countLimit) {
    Reset(params);
    // Must follow Reset, which would otherwise overwrite what the nested record's own Init set.
    Task8888Params::Init(&params->action);
    params->actionMode = actionMode;
    params->countLimit = countLimit;
    return params;
}

Task5E3EParams* Task5E3EParams::Init(Task5E3EParams* params) {
    return Reset(params);
}

TaskFC99Params* TaskFC99Params::Init(TaskFC99Params* params) {
    return Reset(params);
}

Task42A7Params* Task42A7Params::Init(Task42A7Params* params) {
    Reset(params);
    // These values replace the defaults Reset has just written, so a caller's own settings belong
    // after Init.
    Transform::InitIdentity(&params->targetTransform);
    params->settings.moveMode = 3;
    params->settings.floatSettingC = 0.0f;
    return params;
}

Task3F2DParams* Task3F2DParams::Init(Task3F2DParams* params) {
    return Reset(params);
}

Task78BBParams* Task78BBParams::Init(Task78BBParams* params, uint64_t type) {
    Reset(params);
    // Zero keeps the record's default type; another value lets the same layout serve a different
    // task type.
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
