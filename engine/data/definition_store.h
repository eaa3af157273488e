#pragma once

// The definition store (service 6): the locators, named places of the loaded level, each a world
// transform found by its 64-bit name; and the entries of definitions by id, each with whether it
// is available now and its status code.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct DefinitionLocator {
    uint64_t name;
    Transform transform;
};

namespace DefinitionStore {

constexpr int32_t kLocatorCapacity = 256;
constexpr int32_t kEntryCapacity = 256;
// The status of a definition that can be used as it is.
constexpr int32_t kUsableStatus = 12;

// A definition's entry: available while the definition is loaded; its status says what it can
// be used for.
struct Entry {
    uint64_t id;
    int32_t status;
    uint8_t available;
};

// The entry of the definition id: one set for it, else, for an id the name registry holds a
// record of, an available and usable entry made on first look; null for any other id or 0.
// The entry stays put while the program runs (until Reset).
const Entry* FindEntry(uint64_t id);
// False for null.
bool IsAvailable(const Entry* entry);
// Adds or changes the entry of the id; false when the store is full.
bool SetEntry(uint64_t id, bool available, int32_t status);

// The locator of that name, or null.
const DefinitionLocator* Find(uint64_t name);
// Adds or replaces a locator; false when the store is full.
bool AddLocator(uint64_t name, const Transform& transform);
// A class tells the store it uses its definitions; the store keeps the class keys it was told.
void NoteClass(uint64_t classKey);
bool IsClassNoted(uint64_t classKey);

// Empties the locators, the entries and the noted classes.
void Reset();
// The service's own mutex, which walks that read the store's places together with the world
// take before the world lock.
Mutex* GetMutex();

}  // namespace DefinitionStore
