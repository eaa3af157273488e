#pragma once

// The feedback service: timed feedback requests per entity (a controller's rumble and the
// like). Headless, it keeps the requests it was given, so callers and tests read them back.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct FeedbackRequest {
    uint64_t type;
    EntityHandle entity;
    Vec4 point;
    int32_t kind;
    float first;
    float span;
    float ramp;
    float value;
    float extra;
    uint8_t enabled;
};

namespace FeedbackService {

bool IsEnabled();
void SetEnabled(bool enabled);
// The value of the entity's active request of `type`; 0 when it has none.
float ActiveValue(uint64_t type, const WorldEntity* entity);
// The request becomes the entity's active request of its type.
void Post(const FeedbackRequest& request);
// Every request posted since the last Reset, in order.
size_t PostedCount();
FeedbackRequest PostedAt(size_t index);
// Disabled, no requests.
void Reset();

}  // namespace FeedbackService
