#include "engine/core/tracking_scope.h"

#include <algorithm>

#include "engine/jobs/job_local.h"

namespace {

constexpr int32_t kTrackingDepth = 16;

// The tracking scopes belong to the running job, which may wait and go on on another worker.
struct TrackingScopes {
    int32_t depth;
    int32_t scopes[kTrackingDepth];
};

TrackingScopes& Tracking() {
    static const JobLocalSlot slot = RegisterJobLocal(sizeof(TrackingScopes));
    return *static_cast<TrackingScopes*>(GetJobLocal(slot));
}

}  // namespace

namespace EngineTracking {

int32_t Current() {
    const TrackingScopes& tracking = Tracking();
    if (tracking.depth <= 0) return -1;
    return tracking.scopes[std::min(tracking.depth, kTrackingDepth) - 1];
}

void Push(int32_t scope) {
    TrackingScopes& tracking = Tracking();
    if (tracking.depth < kTrackingDepth) tracking.scopes[tracking.depth] = scope;
    ++tracking.depth;
}

void Pop() {
    TrackingScopes& tracking = Tracking();
    if (tracking.depth > 0) --tracking.depth;
}

}  // namespace EngineTracking
