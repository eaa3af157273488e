/*
 * Keeps the process-wide values behind the world queries and restores their defaults on reset. The
 * release counter is atomic; the other values here are plain data without a lock.
 */
#include "engine/world/world_queries.h"

#include <atomic>

#include "engine/platform/session.h"
#include "engine/players/player_registry.h"

namespace {
// Handles are released on the world's jobs at once.
std::atomic<int32_t> releasedHandles{0};
Vec4 referencePosition{};

WorldControllerEngine DefaultControllerEngine() {
    // All fields start at zero, then those with another resting value are set; the camera
    // direction must have unit length, so it cannot stay zero.
    WorldControllerEngine engine{};
    engine.pickingRange = 100.0f;
    engine.cameraDirection = {0.0f, 0.0f, 1.0f, 0.0f};
    return engine;
}
}  // namespace

uint8_t WorldMessageSuppression = 0;

void Handle16::Release(const EntityHandle* /*handle*/) {
    releasedHandles.fetch_add(1, std::memory_order_relaxed);
}

int32_t Handle16::ReleasedCount() {
    return releasedHandles.load(std::memory_order_relaxed);
}

Vec4 GetReferencePosition() {
    return referencePosition;
}

void SetReferencePosition(const Vec4& position) {
    referencePosition = position;
}

WorldControllerEngine* GetWorldControllerEngine() {
    static WorldControllerEngine engine = DefaultControllerEngine();
    return &engine;
}

// The controller record is overwritten in place, so pointers handed out earlier stay valid.
void ResetWorldQueries() {
    PlayerRegistry::Clear(GetPlayerRegistry());
    Session::SetRecord(nullptr);
    Session::SetAuthority(true);
    referencePosition = {};
    WorldMessageSuppression = 0;
    releasedHandles = 0;
    *GetWorldControllerEngine() = DefaultControllerEngine();
}
