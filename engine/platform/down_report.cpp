/*
 * Keeps one report behind one mutex: a new report replaces every field but the running count, and
 * readers get a copy that later reports cannot change.
 */
#include "engine/platform/down_report.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_lock;
Session::DownReport g_last;

}  // namespace

namespace Session {

void ReportDown(uint64_t scriptId, uint64_t owner, uint32_t attackerPeerId, uint64_t attackerId,
                const uint32_t* peerIds, uint8_t peerCount, uint64_t causeName, uint64_t attackCause) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Read before the record is cleared, or the count would restart at 1 with each report.
    const uint32_t count = g_last.count + 1;
    g_last = DownReport{};
    g_last.scriptId = scriptId;
    g_last.owner = owner;
    g_last.attackerPeerId = attackerPeerId;
    g_last.attackerId = attackerId;
    // Bounds the copy below to the array: 100 peers are kept as 64.
    g_last.peerCount = static_cast<uint8_t>(std::min<int32_t>(peerCount, DownReport::kMostPeers));
    if (peerIds != nullptr) std::copy(peerIds, peerIds + g_last.peerCount, g_last.peerIds);
    g_last.causeName = causeName;
    g_last.attackCause = attackCause;
    g_last.count = count;
}

DownReport GetLastDownReport() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_last;
}

void ResetDownReports() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_last = DownReport{};
}

}  // namespace Session
