#pragma once

// What a model shows: its part masks (which parts are drawn, -1 for all) and the reference
// point its level of detail and sorting measure from. Kept per model component.

#include <cstdint>

#include "engine/bodies/entity_parts.h"
#include "engine/world/transform.h"

namespace ModelMask {

struct State {
    int32_t masks[3] = {-1, -1, -1};
    int32_t zero = 0;
    Vec4 referencePoint{};
    uint8_t referenceSet = 0;
};

// Nothing for a null component.
void SetMask(ModelComponent* model, int32_t mask, int32_t zero);
void SetMask4(ModelComponent* model, int32_t first, int32_t zero, int32_t second);
void SetReferencePoint(ModelComponent* model, const Vec4& point);
// The component's state (the defaults when nothing was set).
State Get(const ModelComponent* model);
void Release(const ModelComponent* model);

}  // namespace ModelMask
