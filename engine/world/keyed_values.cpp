/*
 * Reads and writes an entity's small sorted array of keyed values. Readers take the lock shared
 * and writers take it exclusive, and both find a key by binary search, so the entries must stay in
 * key order. Writers get their entry from EntryFor, which inserts a missing key at its sorted
 * place.
 */
#include "engine/world/keyed_values.h"

#include <algorithm>
#include <cstring>

const KeyedValueEntry* EntityKeyedValues::LowerBound(const EntityKeyedValues* values, uint64_t key) {
    return std::lower_bound(values->entries, values->entries + values->count, key,
                            [](const KeyedValueEntry& entry, uint64_t k) { return entry.key < k; });
}

bool EntityKeyedValues::IsTrue(EntityKeyedValues* values, uint64_t key) {
    if (values == nullptr) return false;
    values->lock.LockShared();
    const KeyedValueEntry* at = LowerBound(values, key);
    // The end test comes first: when every key is lower, the search returns the position past the
    // last entry, which must not be read.
    const bool on = at != values->entries + values->count && at->key == key && at->value[0] != 0;
    values->lock.UnlockShared();
    return on;
}

namespace {

// The key's entry, made in key order when it is new; null when the set is full. The caller
// holds the lock exclusive.
KeyedValueEntry* EntryFor(EntityKeyedValues* values, uint64_t key) {
    auto* at = const_cast<KeyedValueEntry*>(EntityKeyedValues::LowerBound(values, key));
    const bool found = at != values->entries + values->count && at->key == key;
    if (found) return at;
    // Tested only after the search, so a full set still accepts new values for keys it holds.
    if (values->count == EntityKeyedValues::kCapacity) return nullptr;
    // Opens a gap at the key's place, moving from the back so no entry is overwritten before it is
    // copied. With keys {10, 20, 40} and new key 30, 40 moves to index 3 and 30 takes index 2.
    std::move_backward(at, values->entries + values->count, values->entries + values->count + 1);
    ++values->count;
    *at = KeyedValueEntry{key, {}, 0};
    return at;
}

}  // namespace

bool EntityKeyedValues::Set(EntityKeyedValues* values, uint64_t key, uint8_t value) {
    values->lock.LockExclusive();
    KeyedValueEntry* at = EntryFor(values, key);
    if (at != nullptr) *at = {key, {value, 0, 0, 0, 0, 0, 0, 0}, 0};
    values->lock.UnlockExclusive();
    return at != nullptr;
}

bool EntityKeyedValues::SetWord(EntityKeyedValues* values, uint64_t key, uint64_t value, uint8_t type) {
    values->lock.LockExclusive();
    KeyedValueEntry* at = EntryFor(values, key);
    if (at != nullptr) {
        // IsTrue looks at the first byte alone, so on a little-endian machine a word of 256 reads
        // as false.
        std::memcpy(at->value, &value, sizeof(value));
        at->type = type;
    }
    values->lock.UnlockExclusive();
    return at != nullptr;
}

bool EntityKeyedValues::GetWord(EntityKeyedValues* values, uint64_t key, uint64_t* out) {
    values->lock.LockShared();
    const KeyedValueEntry* at = LowerBound(values, key);
    const bool found = at != values->entries + values->count && at->key == key;
    if (found) std::memcpy(out, at->value, sizeof(*out));
    values->lock.UnlockShared();
    return found;
}
