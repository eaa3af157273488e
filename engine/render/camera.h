#pragma once

// The views the game renders from: where each looks and how wide, so game code can ask
// whether a world point is on screen.

#include <cstdint>

#include "engine/world/transform.h"

struct Camera {
    static constexpr int32_t kCount = 2;

    uint8_t active;
    Vec4 position;
    Vec4 forward;  // unit length
    float cosHalfAngle;
    float farDistance;

    // View `index`, or null outside [0, kCount).
    static Camera* Get(int32_t index);
    // True when the view is active and the point lies within its cone and its far distance.
    static bool IsPointInView(const Camera* camera, const Vec4& point);
    // True when the view is active and the point lies ahead of its position (in the half
    // space its forward axis points into), however far or wide.
    static bool IsPointInFront(const Camera* camera, const Vec4& point);
    // Where the point lands on the screen, each axis from 0 to 1 across the view's square
    // cone (y down); false for an inactive view or a point not in front of it.
    static bool ProjectToScreen(const Camera* camera, const Vec4& point, float* sx, float* sy);
};

// The record of the main view `index` (0 is the player's); null outside the views.
inline const Camera* GetMainViewRecord(int32_t index) {
    return Camera::Get(index);
}
