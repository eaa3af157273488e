#include "targeting/look/look_point_sources.h"

TargetOutput* LookAlongPath(TargetOutput* out, const Character* /*character*/) {
    return TargetOutput::MakeEmpty(out);
}

int32_t GatherInterestPoints(void* /*items*/, int32_t /*capacity*/, void* /*context*/) {
    return 0;
}
