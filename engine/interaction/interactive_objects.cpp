/*
 * Keeps a duplicate-free list of entity handles in the order they were added, and tests points
 * against boxes aligned with the axes. The handles fill slots 0 to g_count - 1 without gaps, under
 * one mutex. Count and Get lock separately, so the list can change between them; Get answers an
 * index that has fallen out of range with an empty handle.
 */
#include "engine/interaction/interactive_objects.h"

#include <cmath>
#include <mutex>

namespace {

std::mutex g_lock;
EntityHandle g_objects[InteractiveObjects::kCapacity];
int32_t g_count = 0;

// The caller must hold g_lock; a std::mutex cannot be taken again by the thread that has it.
int32_t IndexOf(const EntityHandle& handle) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_objects[i] == handle) return i;
    return -1;
}

}  // namespace

bool UseArea::Contains(const UseArea* area, const Vec4& point) {
    return std::fabs(point.x - area->centre.x) <= area->halfExtents.x &&
           std::fabs(point.y - area->centre.y) <= area->halfExtents.y &&
           std::fabs(point.z - area->centre.z) <= area->halfExtents.z;
}

namespace InteractiveObjects {

bool Add(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_count == kCapacity || IndexOf(handle) >= 0) return false;
    g_objects[g_count++] = handle;
    return true;
}

void Remove(const EntityHandle& handle) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int32_t index = IndexOf(handle);
    if (index < 0) return;
    // Moving the later handles down keeps their order: removing index 1 from A, B, C leaves A, C,
    // and the old last slot is emptied.
    for (int32_t i = index + 1; i < g_count; ++i) g_objects[i - 1] = g_objects[i];
    g_objects[--g_count] = EntityHandle{};
}

int32_t Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

EntityHandle Get(int32_t index) {
    std::lock_guard<std::mutex> hold(g_lock);
    return index >= 0 && index < g_count ? g_objects[index] : EntityHandle{};
}

InteractiveObjectState* GetState(const EntityHandle& handle) {
    WorldEntity* entity = handle.Resolve();
    if (entity == nullptr) return nullptr;
    // The cast gives null both for an entity without a state and for a state of another class.
    auto* state = dynamic_cast<InteractiveObjectState*>(entity->attachedState);
    return state != nullptr && state->IsValid() ? state : nullptr;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (EntityHandle& handle : g_objects) handle = EntityHandle{};
    g_count = 0;
}

}  // namespace InteractiveObjects
