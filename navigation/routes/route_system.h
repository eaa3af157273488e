#pragma once

// The route system's per-frame step, run in phase 3 where the graph cache step was: route
// graphs change only when built, so there is nothing to do each frame yet.

namespace RouteSystem {

void FrameStep();

}  // namespace RouteSystem
