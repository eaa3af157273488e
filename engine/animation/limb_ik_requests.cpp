/*
 * Queues limb requests in a fixed array shared by all poses and carries them out when their pose
 * is applied. A request keeps its place until then or until Reset. One mutex guards queue and
 * totals, and each public function takes it for its whole run.
 */
#include "engine/animation/limb_ik_requests.h"

#include <mutex>
#include <string>

#include "engine/animation/character_pose.h"
#include "engine/core/run_summary.h"

namespace {

std::mutex g_mutex;
LimbIkRequest g_pending[LimbIkRequests::kCapacity];
int32_t g_pendingCount = 0;
LimbIkRequests::Totals g_totals;

// Runs with g_mutex held, so nothing called from here may come back into LimbIkRequests: the mutex
// is not recursive.
void MoveEnd(const LimbIkRequest& request) {
    const int32_t end = request.bones[2];
    if (end < 0 || end >= request.pose->setup.boneCount) return;
    // The end at x = 2 with target x = 6 and blend 0.25 moves by 1. The w difference is replaced
    // by 0 below.
    const Vec4 reach = (request.target - request.pose->bones[end].position) * request.blend;
    CharacterPose::TranslateBone(request.pose, end, Vec4{reach.x, reach.y, reach.z, 0.0f});
}

// "limb IK: 4 requests (4 applied), 2 pose changes"
std::string DescribeLimbIk() {
    const LimbIkRequests::Totals totals = LimbIkRequests::GetTotals();
    return std::to_string(totals.submitted) + " requests (" + std::to_string(totals.applied) + " applied), " +
           std::to_string(totals.changeMarks) + " pose changes";
}

const RunSummary::Registration kLimbIkSummary{"limb IK", &DescribeLimbIk};

}  // namespace

namespace LimbIkRequests {

bool Submit(const LimbIkRequest& request) {
    const std::lock_guard hold(g_mutex);
    if (request.pose == nullptr || g_pendingCount == kCapacity) return false;
    g_pending[g_pendingCount++] = request;
    ++g_totals.submitted;
    return true;
}

void MarkChanged(const CharacterPose* pose) {
    const std::lock_guard hold(g_mutex);
    if (pose != nullptr) ++g_totals.changeMarks;
}

int32_t Apply(CharacterPose* pose) {
    const std::lock_guard hold(g_mutex);
    int32_t applied = 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < g_pendingCount; ++i) {
        if (g_pending[i].pose != pose) {
            // Kept requests close up in order; kept never exceeds i, so no unread request is
            // overwritten. For poses A, B, A, applying A leaves B at index 0.
            g_pending[kept++] = g_pending[i];
            continue;
        }
        MoveEnd(g_pending[i]);
        // Also counts a request whose end bone was out of range and moved nothing.
        ++applied;
    }
    g_pendingCount = kept;
    g_totals.applied += static_cast<uint64_t>(applied);
    return applied;
}

int32_t Pending(const CharacterPose* pose, LimbIkRequest* out, int32_t capacity) {
    const std::lock_guard hold(g_mutex);
    int32_t count = 0;
    for (int32_t i = 0; i < g_pendingCount; ++i) {
        if (g_pending[i].pose != pose) continue;
        if (count < capacity) out[count] = g_pending[i];
        // Counts past capacity, so a result above capacity tells the caller that out was too
        // small.
        ++count;
    }
    return count;
}

Totals GetTotals() {
    const std::lock_guard hold(g_mutex);
    return g_totals;
}

void Reset() {
    const std::lock_guard hold(g_mutex);
    g_pendingCount = 0;
    g_totals = Totals{};
}

}  // namespace LimbIkRequests
