/*
 * Holds a fixed-capacity table of state records in the order added, plus the index of the current
 * one. Lookups scan from the front and return the first match. The lock covers the scan only, so
 * returned pointers are used outside it; they keep their address because the array never moves.
 */
#include "engine/world/state_registry.h"

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    StateRecord records[StateRegistry::kCapacity];
    int32_t count = 0;
    int32_t current = -1;
};

Registry& Records() {
    static Registry* const registry = new Registry;
    return *registry;
}

// Takes no lock itself, so the caller must hold the mutex. With duplicate names the earliest added
// wins.
int32_t IndexOf(const Registry& registry, uint64_t name) {
    for (int32_t i = 0; i < registry.count; ++i) {
        if (registry.records[i].name == name) return i;
    }
    return -1;
}

}  // namespace

bool StateRecord::Contains(const StateRecord* record, const Vec4& point) {
    // Comparing squares avoids a square root, and the boundary counts as inside: with radius 5, a
    // squared distance of 25 passes.
    return DistanceSquared3(point, record->centre) <= record->radius * record->radius;
}

namespace StateRegistry {

bool Add(const StateRecord& record) {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    if (registry.count >= kCapacity) return false;
    registry.records[registry.count++] = record;
    return true;
}

const StateRecord* Find(uint64_t name) {
    return FindForUpdate(name);
}

StateRecord* FindForUpdate(uint64_t name) {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    const int32_t index = IndexOf(registry, name);
    return index >= 0 ? &registry.records[index] : nullptr;
}

const StateRecord* FindAt(uint64_t group, uint64_t name) {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    for (int32_t i = 0; i < registry.count; ++i) {
        const StateRecord& record = registry.records[i];
        if (record.group == group && record.name == name) return &record;
    }
    return nullptr;
}

const StateRecord* Current() {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    return registry.current >= 0 ? &registry.records[registry.current] : nullptr;
}

const void* Resolve(uint64_t name) {
    // Find locks and unlocks the mutex itself, so it must not be held here.
    const StateRecord* record = Find(name);
    return record != nullptr ? record->area : nullptr;
}

int32_t Select(uint64_t name) {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    // An unknown name stores -1, which also drops the earlier selection and makes Current return
    // null.
    registry.current = IndexOf(registry, name);
    return registry.current;
}

void Reset() {
    Registry& registry = Records();
    const std::lock_guard hold(registry.mutex);
    registry.count = 0;
    // Must be cleared along with the count, or Current would still return a record from before the
    // reset.
    registry.current = -1;
}

}  // namespace StateRegistry
