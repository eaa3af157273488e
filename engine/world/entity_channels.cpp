#include "engine/world/entity_channels.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Values {
    float channels[Entity::kChannelCount] = {};
    int32_t tickMode = 0;
};

struct AllValues {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, Values> byEntity;
};

AllValues& All() {
    static AllValues* all = new AllValues;
    return *all;
}

}  // namespace

namespace Entity {

void SetChannelValue(const WorldEntity* entity, int32_t channel, float value, int32_t /*mode*/) {
    if (entity == nullptr || channel < 0 || channel >= kChannelCount) return;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].channels[channel] = value;
}

float GetChannelValue(const WorldEntity* entity, int32_t channel) {
    if (channel < 0 || channel >= kChannelCount) return 0.0f;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.channels[channel] : 0.0f;
}

void SetTickMode(const WorldEntity* entity, int32_t mode) {
    if (entity == nullptr) return;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].tickMode = mode;
}

int32_t GetTickMode(const WorldEntity* entity) {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.tickMode : 0;
}

void ReleaseChannels(const WorldEntity* entity) {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.erase(entity);
}

void ResetChannels() {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.clear();
}

}  // namespace Entity
