#include "engine/core/tracking_scope.h"

namespace {

constexpr int32_t kTrackingDepth = 16;
thread_local int32_t t_tracking[kTrackingDepth];
thread_local int32_t t_trackingDepth = 0;

}  // namespace

namespace EngineTracking {

int32_t Current() {
    return t_trackingDepth > 0 ? t_tracking[t_trackingDepth - 1] : -1;
}

void Push(int32_t scope) {
    if (t_trackingDepth < kTrackingDepth) t_tracking[t_trackingDepth] = scope;
    ++t_trackingDepth;
}

void Pop() {
    if (t_trackingDepth > 0) --t_trackingDepth;
}

}  // namespace EngineTracking
