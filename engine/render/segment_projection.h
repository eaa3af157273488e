#pragma once

// How large a segment looks from a view: its extent across the view line, divided by how far
// along the line it lies. The camera's zoom measure is its lens against a 90-degree one.

#include "engine/render/camera.h"
#include "engine/world/transform.h"

// The projected size of p0-p1 seen along eye -> lookEnd; 0 for a segment at or behind the eye.
float ProjectSegmentSize(const Vec4& p0, const Vec4& p1, const Vec4& eye, const Vec4& lookEnd);
// 1 for a 90-degree cone, more for a narrower (zoomed) one; 1 without a camera.
float GetCameraZoom(const Camera* camera);
