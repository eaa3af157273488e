#pragma once

// A view's camera as the game projects with it: a transform looking along its +y axis with a
// vertical field of view and an aspect. Screen coordinates run from 0 to 1 left to right and
// top to bottom.

#include <cstdint>

#include "engine/world/transform.h"

struct CameraView {
    Transform transform;
    float fieldOfViewDegrees;
    float aspect;  // width / height

    // False for a point at or behind the camera (x and y untouched); `clip` also fails points
    // outside the screen.
    static bool ProjectToScreen(const CameraView* camera, float* x, float* y, const Vec4& point, bool clip,
                                bool flag);
};

namespace View {
// The camera of view `view`, or null while it has none.
CameraView* GetCamera(int32_t view);
void SetCamera(int32_t view, CameraView* camera);
}  // namespace View
