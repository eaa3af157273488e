/*
 * Keeps side values for entities in one process-wide map keyed by the entity's address, with one
 * mutex around every map access. Setters create an entity's entry on first use, while getters only
 * look it up and fall back to defaults, so reading adds nothing. The two naming calls also write a
 * hash into the entity itself. An entry lives until ReleaseChannels or ResetChannels, so the
 * release must come before another entity takes the address, or that one would read the old
 * values.
 */
#include "engine/world/entity_channels.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// These initial values equal the fallbacks the getters return without an entry, so a field not yet
// set reads the same whether or not another setter created the entry. Change both together.
struct Values {
    float channels[Entity::kChannelCount] = {};
    Vec4 vectors[Entity::kChannelCount] = {};
    int32_t tickMode = 0;
    uint64_t secondName = 0;
    std::string nameText;
    uint64_t nameTextKey = 0;
};

struct AllValues {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, Values> byEntity;
};

// Allocated on first use and not freed, so calls made while other statics are being destroyed
// still find a live map and mutex.
AllValues& All() {
    static AllValues* all = new AllValues;
    return *all;
}

}  // namespace

namespace Entity {

void SetChannelValue(const WorldEntity* entity, int32_t channel, float value, int32_t /*mode*/) {
    // The range test must come before the array access: 15 is the last channel accepted, 16 is
    // turned away. Refusing null here keeps a null key out of the map.
    if (entity == nullptr || channel < 0 || channel >= kChannelCount) return;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].channels[channel] = value;
}

float GetChannelValue(const WorldEntity* entity, int32_t channel) {
    if (channel < 0 || channel >= kChannelCount) return 0.0f;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    // Null needs no test of its own: no setter files it, so the lookup misses and the answer is 0.
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.channels[channel] : 0.0f;
}

void SetChannelVector(const WorldEntity* entity, int32_t channel, const Vec4& value) {
    if (entity == nullptr || channel < 0 || channel >= kChannelCount) return;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].vectors[channel] = value;
}

Vec4 GetChannelVector(const WorldEntity* entity, int32_t channel) {
    if (channel < 0 || channel >= kChannelCount) return Vec4{};
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    // Copied out while the lock is held; a reference into the map could dangle once another thread
    // releases the entity.
    return it != all.byEntity.end() ? it->second.vectors[channel] : Vec4{};
}

void SetName(WorldEntity* entity, int32_t /*zero*/, uint64_t name, uint64_t second) {
    if (entity == nullptr) return;
    entity->nameHash = name;
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity[entity].secondName = second;
}

uint64_t GetSecondName(const WorldEntity* entity) {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.secondName : 0;
}

void SetNameText(WorldEntity* entity, const char* text, uint64_t key) {
    if (entity == nullptr || text == nullptr) return;
    entity->nameHash = HashName64(text, std::strlen(text));
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    Values& values = all.byEntity[entity];
    // The string takes its own copy, so the caller's buffer may go after the call.
    values.nameText = text;
    values.nameTextKey = key;
}

std::string GetNameText(const WorldEntity* entity) {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.nameText : std::string();
}

uint64_t GetNameTextKey(const WorldEntity* entity) {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    const auto it = all.byEntity.find(entity);
    return it != all.byEntity.end() ? it->second.nameTextKey : 0;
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
    // Erasing an entity without an entry does nothing, so releasing twice is harmless.
    all.byEntity.erase(entity);
}

void ResetChannels() {
    AllValues& all = All();
    const std::lock_guard hold(all.lock);
    all.byEntity.clear();
}

}  // namespace Entity
