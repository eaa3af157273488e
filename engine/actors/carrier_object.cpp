#include "engine/actors/carrier_object.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

struct Entry {
    const WorldEntity* entity;
    CarrierObject* object;
};

// Set and read from the frame's workers.
std::mutex g_lock;
Entry g_entries[kCapacity];
int32_t g_count = 0;

Entry* FindEntry(const WorldEntity* entity) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].entity == entity) return &g_entries[i];
    return nullptr;
}

}  // namespace

CarrierObject* Entity::GetCarrierObject(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(g_lock);
    const Entry* entry = FindEntry(entity);
    return entry != nullptr ? entry->object : nullptr;
}

bool Entity::SetCarrierObject(const WorldEntity* entity, CarrierObject* object) {
    std::lock_guard<std::mutex> hold(g_lock);
    Entry* entry = FindEntry(entity);
    if (object == nullptr) {
        if (entry != nullptr) *entry = g_entries[--g_count];
        return true;
    }
    if (entry != nullptr) {
        entry->object = object;
        return true;
    }
    if (g_count >= kCapacity) return false;
    g_entries[g_count++] = Entry{entity, object};
    return true;
}

void Entity::ResetCarrierObjects() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
