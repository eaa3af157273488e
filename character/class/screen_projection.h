#pragma once

// Where a world point lands on the screen, kept inside the screen's edges: developer gauges
// drawn beside a character stay visible when it stands near the edge.

#include "engine/render/camera.h"

// out := the point projected with the camera (each axis 0 to 1, y down), each axis clamped
// into [margin, 1 - margin]. False, and out unchanged, when the camera is inactive or the
// point lies behind it.
bool ProjectToScreenClamped(float out[2], const Camera* camera, const Vec4& point, float margin);
