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
    // The point the camera looks at, when its camera gives one (the position otherwise).
    Vec4 lookPoint;

    // The view the camera system starts from: at the origin, identity rotation, 75 degrees.
    static void InitDefault(CameraView* view);
    // The default lens with the transform's position and rotation.
    static CameraView* FromTransform(CameraView* out, const Vec4& position, const Quat& rotation);
    static CameraView* Compose(CameraView* out, const Transform& transform, const Vec4& lookPoint,
                               float fieldOfViewDegrees);
    // Position, look point and rotation finite and the field of view finite.
    static bool IsFinite(const CameraView* view);
    // How far the view opens to each side and up, at one unit ahead.
    static void GetHalfExtents(const CameraView* camera, float* halfWidth, float* halfHeight);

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
