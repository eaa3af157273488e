#pragma once

// The definition store's locators (service 6): named places of the loaded level, each a world
// transform, found by their 64-bit name.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct DefinitionLocator {
    uint64_t name;
    Transform transform;
};

namespace DefinitionStore {

constexpr int32_t kLocatorCapacity = 256;

// The locator of that name, or null.
const DefinitionLocator* Find(uint64_t name);
// Adds or replaces a locator; false when the store is full.
bool AddLocator(uint64_t name, const Transform& transform);
void Reset();
// The service's own mutex, which walks that read the store's places together with the world
// take before the world lock.
Mutex* GetMutex();

}  // namespace DefinitionStore
