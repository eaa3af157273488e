/*
 * Publishes one grid pointer through an atomic, without taking ownership of it, and projects world
 * points into a grid's coordinates. The release store pairs with the acquire load, so a reader
 * sees what was written to the grid before it was set.
 */
#include "engine/render/view_grid.h"

#include <atomic>

namespace {

std::atomic<ViewGrid*> g_grid{nullptr};

}  // namespace

ViewGrid* GetViewGrid() {
    return g_grid.load(std::memory_order_acquire);
}

void SetViewGrid(ViewGrid* grid) {
    g_grid.store(grid, std::memory_order_release);
}

namespace NavGrid {

bool Locate(const ViewGrid* grid, const Vec4& point, float* x, float* y) {
    const Vec4 d = point - grid->position;
    const float depth = Dot3(d, grid->direction);
    // Written as a negation so that a NaN depth fails too; x and y stay untouched.
    if (!(depth > 0.0f)) return false;
    const Vec4 right = Cross3(grid->up, grid->direction);
    // Dividing by the depth gives -1..1 across the view. With the default grid the point (1, 0, 2)
    // has depth 2 and across 0.5, so x is 0.75 and y is 0.5.
    const float across = Dot3(d, right) / (depth * grid->tanHalfWidth);
    const float above = Dot3(d, grid->up) / (depth * grid->tanHalfHeight);
    *x = (across + 1.0f) * 0.5f * grid->width;
    *y = (1.0f - above) * 0.5f * grid->height;
    return true;
}

}  // namespace NavGrid
