#include "navigation/routes/route_system.h"

namespace RouteSystem {

void FrameStep() {}

}  // namespace RouteSystem
