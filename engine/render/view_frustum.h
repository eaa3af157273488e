#pragma once

// The frustum of a view record: six planes {normal x, y, z, d}, each with its normal toward
// the inside, so a point p is inside a plane when normal . p + d >= 0. Planes 0 to 3 are the
// sides (left, right, bottom, top), plane 4 the near plane and plane 5 the far plane.

#include "engine/render/view.h"
#include "engine/world/transform.h"

struct ViewFrustum {
    static constexpr int32_t kSideCount = 4;
    static constexpr int32_t kNear = 4;
    static constexpr int32_t kFar = 5;
    // The headless window is 1920 x 1080.
    static constexpr float kAspect = 1920.0f / 1080.0f;

    Vec4 planes[6];

    // The view's field of view is vertical, in degrees; a zero forward looks along +z.
    static void FromView(ViewFrustum* out, const ViewRecord* view, float aspect = kAspect);
};

// The view the renderer draws the frame from (view 0).
const ViewRecord* GetCurrentView();

// The ray from the view's position through the screen point (x, y), each 0 to 1 from the top
// left: origin := the view's position (w 1), direction := a unit vector (w 0).
void ViewRayFromScreen(const ViewRecord* view, float x, float y, Vec4* origin, Vec4* direction,
                       float aspect = ViewFrustum::kAspect);
