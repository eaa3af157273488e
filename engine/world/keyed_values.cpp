#include "engine/world/keyed_values.h"

#include <algorithm>

const KeyedValueEntry* EntityKeyedValues::LowerBound(const EntityKeyedValues* values, uint64_t key) {
    return std::lower_bound(values->entries, values->entries + values->count, key,
                            [](const KeyedValueEntry& entry, uint64_t k) { return entry.key < k; });
}

bool EntityKeyedValues::IsTrue(EntityKeyedValues* values, uint64_t key) {
    if (values == nullptr) return false;
    values->lock.LockShared();
    const KeyedValueEntry* at = LowerBound(values, key);
    const bool on = at != values->entries + values->count && at->key == key && at->value[0] != 0;
    values->lock.UnlockShared();
    return on;
}

bool EntityKeyedValues::Set(EntityKeyedValues* values, uint64_t key, uint8_t value) {
    values->lock.LockExclusive();
    auto* at = const_cast<KeyedValueEntry*>(LowerBound(values, key));
    const bool found = at != values->entries + values->count && at->key == key;
    const bool room = found || values->count < kCapacity;
    if (room && !found) {
        std::move_backward(at, values->entries + values->count, values->entries + values->count + 1);
        ++values->count;
    }
    if (room) *at = {key, {value, 0, 0, 0, 0, 0, 0, 0}};
    values->lock.UnlockExclusive();
    return room;
}
