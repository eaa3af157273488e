/*
 * Holds a count, a stamp and an ordering value per entity id behind one mutex. Reads go through
 * Find, which answers defaults for null or unknown entities without adding them, and writes create
 * the record on first use. The exclusion test keeps nothing here and asks Population instead.
 */
#include "engine/actors/entity_actions.h"

#include <mutex>
#include <unordered_map>

#include "engine/world/population.h"

namespace {

struct ActionRecord {
    int32_t count = 0;
    GameTime stamp = NeverStamp;
    float ordering = 0.0f;
};

std::mutex g_mutex;
// Keyed by the entity's id, which no later entity takes again.
std::unordered_map<int32_t, ActionRecord>& Records() {
    // Takes no lock itself, so callers must hold g_mutex for as long as they use the reference.
    static auto* records = new std::unordered_map<int32_t, ActionRecord>;
    return *records;
}

ActionRecord Find(const WorldEntity* entity) {
    if (entity == nullptr) return ActionRecord{};
    const std::lock_guard hold(g_mutex);
    const auto found = Records().find(entity->id);
    // A copy leaves the lock with the caller; a reference into the map could be changed by another
    // thread while being read.
    return found != Records().end() ? found->second : ActionRecord{};
}

}  // namespace

namespace Entity {

int32_t GetActionCount(const WorldEntity* entity) {
    return Find(entity).count;
}

void CountAction(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_mutex);
    // A new record starts at 0, so the first action makes the count 1.
    ++Records()[entity->id].count;
}

GameTime GetStamp(const WorldEntity* entity) {
    return Find(entity).stamp;
}

void SetStamp(const WorldEntity* entity, GameTime stamp) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_mutex);
    Records()[entity->id].stamp = stamp;
}

float GetOrderingValue(const WorldEntity* entity) {
    return Find(entity).ordering;
}

void SetOrderingValue(const WorldEntity* entity, float value) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_mutex);
    Records()[entity->id].ordering = value;
}

bool IsExcluded(const WorldEntity* entity) {
    return entity != nullptr && Population::IsExcluded(entity);
}

}  // namespace Entity
