/*
 * One fixed, process-wide table of property entries, each found by its context pointer and key
 * together, with a linear scan under one lock. Contexts are compared by address and never read
 * through.
 */
#include "engine/data/property_overrides.h"

#include <mutex>

namespace {

struct Override {
    const void* context;
    PropertyEntry entry;
};

struct OverrideTable {
    std::mutex mutex;
    Override overrides[PropertyOverrides::kCapacity];
    int32_t count = 0;
};

OverrideTable& Table() {
    static OverrideTable table;
    return table;
}

// The caller must already hold the mutex; locking it again here would be an error, as std::mutex
// is not recursive.
Override* FindLocked(OverrideTable& table, const void* context, uint64_t key) {
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.overrides[i].context == context && table.overrides[i].entry.key == key)
            return &table.overrides[i];
    }
    return nullptr;
}

}  // namespace

namespace PropertyOverrides {

const PropertyEntry* Find(const void* context, uint64_t key) {
    OverrideTable& table = Table();
    std::lock_guard hold(table.mutex);
    Override* found = FindLocked(table, context, key);
    // This is the table's own entry, so a later Set for the same pair changes it in place.
    return found != nullptr ? &found->entry : nullptr;
}

bool Set(const void* context, const PropertyEntry& entry) {
    OverrideTable& table = Table();
    std::lock_guard hold(table.mutex);
    Override* found = FindLocked(table, context, entry.key);
    if (found == nullptr) {
        // A full table refuses new pairs only; a pair already present is still replaced.
        if (table.count == kCapacity) return false;
        found = &table.overrides[table.count++];
    }
    *found = {context, entry};
    return true;
}

void Reset() {
    OverrideTable& table = Table();
    std::lock_guard hold(table.mutex);
    table.count = 0;
}

}  // namespace PropertyOverrides
