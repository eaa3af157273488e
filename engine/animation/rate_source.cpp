/*
 * Maps entity addresses to borrowed rate sources under one mutex. Setting null removes the entry;
 * until then it remains, even if the entity is gone, so clear it before the entity or its source
 * dies.
 */
#include "engine/animation/rate_source.h"

#include <map>
#include <mutex>

namespace {

struct Sources {
    std::mutex mutex;
    std::map<const WorldEntity*, RateSource*> byEntity;
};

Sources& State() {
    static Sources sources;
    return sources;
}

}  // namespace

RateSource* GetRateSource(const WorldEntity* entity) {
    Sources& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.byEntity.empty()) return nullptr;
    auto found = s.byEntity.find(entity);
    return found != s.byEntity.end() ? found->second : nullptr;
}

void SetRateSource(const WorldEntity* entity, RateSource* source) {
    Sources& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (source == nullptr)
        s.byEntity.erase(entity);
    else
        s.byEntity[entity] = source;
}
