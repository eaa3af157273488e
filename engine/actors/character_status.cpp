/*
 * Maps an entity's address to its readiness under one mutex, which both the read and the write
 * take.
 */
#include "engine/actors/character_status.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Statuses {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, float> readiness;
};

Statuses& AllStatuses() {
    static Statuses statuses;
    return statuses;
}

}  // namespace

float GetReadiness(const WorldEntity* entity) {
    Statuses& statuses = AllStatuses();
    const std::lock_guard guard(statuses.mutex);
    // Looking up with find, not the index operator, keeps a mere question from adding an entry for
    // an entity that was never set.
    const auto it = statuses.readiness.find(entity);
    return it != statuses.readiness.end() ? it->second : 0.0f;
}

void SetReadiness(const WorldEntity* entity, float readiness) {
    Statuses& statuses = AllStatuses();
    const std::lock_guard guard(statuses.mutex);
    statuses.readiness[entity] = readiness;
}
