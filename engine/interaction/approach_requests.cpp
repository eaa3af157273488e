/*
 * Collects approach requests in a bounded, mutex-guarded list and holds the process-wide placement
 * flag. The flag is a separate atomic used without the lock, but Reset returns both to their
 * starting state.
 */
#include "engine/interaction/approach_requests.h"

#include <atomic>
#include <mutex>

namespace {

// Requests beyond this many are dropped: nothing here walks them, so the list stays bounded.
constexpr size_t kKept = 256;

std::mutex g_lock;
std::vector<ApproachRequest> g_requests;
std::atomic<uint8_t> g_placementFlag{0};

}  // namespace

void ApproachRequests::Request(const WorldEntity* character, const WorldEntity* target, int32_t side) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // A full list refuses the newcomer, so the first 256 since the last reset are the ones kept.
    if (g_requests.size() >= kKept) return;
    g_requests.push_back(
        ApproachRequest{EntityHandle::FromEntity(character), EntityHandle::FromEntity(target), side});
}

// Returns a copy and removes nothing: asking twice gives the same requests until Reset.
std::vector<ApproachRequest> ApproachRequests::Taken() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_requests;
}

void ApproachRequests::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_requests.clear();
    g_placementFlag.store(0);
}

uint8_t PlacementFlag::Get() {
    return g_placementFlag.load();
}

void PlacementFlag::Set(uint8_t value) {
    g_placementFlag.store(value);
}
