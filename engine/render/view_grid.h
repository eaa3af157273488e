#pragma once

// The view grid of the render view: the screen as a W x H grid that world points are located
// in, with the view's position and direction and the focal distance the view is set to.

#include "engine/world/transform.h"

struct ViewGrid {
    Vec4 position{};
    Vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};  // unit
    Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};         // unit, across the direction
    float tanHalfWidth = 1.0f;               // the tangents of half the view's angles
    float tanHalfHeight = 0.5625f;
    float width = 1.0f;
    float height = 1.0f;
    float focalDistance = 10.0f;
};

// The render view's grid, or null while no view renders.
ViewGrid* GetViewGrid();
void SetViewGrid(ViewGrid* grid);

namespace NavGrid {
// The grid coordinates of the point: (0, 0) at the top left of the view, (width, height) at
// the bottom right; outside that range when the point lies beside the view. False for a
// point at or behind the view's plane.
bool Locate(const ViewGrid* grid, const Vec4& point, float* x, float* y);
}  // namespace NavGrid
