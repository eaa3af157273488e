/*
 * Holds one effect record per entity in a mutex-guarded map keyed by the entity's address.
 * Starting creates or reuses the record, stopping marks it stopped but keeps it, and forgetting
 * erases it. The address is never dereferenced here, so a record outlives its entity unless
 * ForgetRunningEffect is called, and a new entity at the same address would then inherit it.
 */
#include "engine/effects/running_effect.h"

#include <mutex>
#include <unordered_map>

namespace {

struct AllEffects {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, RunningEffect> byEntity;
};

AllEffects& Registry() {
    static AllEffects effects;
    return effects;
}

}  // namespace

void StartRunningEffect(const WorldEntity* entity, uint64_t key) {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    // Creates a default record on the first start. A restart changes only the key and the running
    // flag, so the details of the last stop remain.
    RunningEffect& effect = all.byEntity[entity];
    effect.key = key;
    effect.running = 1;
}

void StopRunningEffect(const WorldEntity* entity, int32_t mode, int32_t value) {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byEntity.find(entity);
    // A repeated stop ends here and keeps the first one's mode and value: Start, Stop, Stop leaves
    // `stops` at 1.
    if (it == all.byEntity.end() || it->second.running == 0) return;
    it->second.running = 0;
    it->second.stopMode = mode;
    it->second.stopValue = value;
    ++it->second.stops;
}

bool IsEffectRunning(const WorldEntity* entity) {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() && it->second.running != 0;
}

// The pointer leads into the map and stays valid while records for other entities are added, until
// this one is forgotten or all are reset.
const RunningEffect* FindRunningEffect(const WorldEntity* entity) {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? &it->second : nullptr;
}

void ForgetRunningEffect(const WorldEntity* entity) {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.byEntity.erase(entity);
}

void ResetRunningEffects() {
    AllEffects& all = Registry();
    const std::lock_guard guard(all.mutex);
    all.byEntity.clear();
}
