#pragma once

// Where a world point lands on the screen, kept inside an inset of the screen's edges: points
// the camera cannot project (behind it) go to the border in their direction, so a developer
// gauge or an off-screen marker never lands mid-screen. The screen runs from 0 to 1 on each
// axis, y down, as the engine's views project.

#include "engine/render/camera.h"

constexpr float kScreenWidth = 1.0f;
constexpr float kScreenHeight = 1.0f;

// out := the point on the screen, x within [horizontal inset, width - inset] and y within
// [vertical inset, height - inset]. Returns out.
float* ProjectToScreenClamped(float out[2], const Camera* camera, const Vec4& point, float horizontalInset,
                              float verticalInset);

// out := the border point of the screen in the point's direction, measured from the screen's
// centre by the camera's axes; for points the camera does not have in front. Returns out.
float* ProjectToScreenFallback(float out[2], const Camera* camera, const Vec4& point);
