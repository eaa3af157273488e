#pragma once

// A viewer's view query: asked about a point, it answers the entity the viewer's line of sight
// meets there. The line runs from the viewer's eye (its position raised by the eye height) to
// the point; within range and clear of every shape, it meets the entity asked about. The
// viewer finishes its query after each answer.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class ViewQuery {
public:
    static constexpr float kDefaultEyeHeight = 1.6f;
    static constexpr float kDefaultRange = 60.0f;

    virtual ~ViewQuery() = default;
    // *hit := the subject's handle when the line of sight reaches the point, else the empty handle.
    virtual void Ask(const Vec4& point, const WorldEntity* subject, EntityHandle* hit);
    virtual void Finish() { ++finished; }

    const WorldEntity* viewer = nullptr;
    float eyeHeight = kDefaultEyeHeight;
    float range = kDefaultRange;
    uint8_t ready = 0;  // the viewer's view can be asked
    uint32_t asked = 0;
    uint32_t finished = 0;
};
