#include "navigation/routes/route_system.h"

namespace RouteSystem {

// The route system has no work of its own each frame; the frame loop keeps its place in the
// phase for it.
void FrameStep() {}

}  // namespace RouteSystem
