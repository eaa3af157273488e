/*
 * Copies a filed table into a fixed-size lookup twice: one copy to search and change, one kept for
 * Reset. The shared map of tables is locked while it is changed or copied from, and a built lookup
 * no longer depends on it, so the later calls take no lock. Searches walk the slots in order and
 * skip the free ones.
 */
#include "engine/data/keyed_lookup.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct FiledTable {
    const KeyedLookupEntry* entries;
    int32_t count;
};

struct Tables {
    std::mutex mutex;
    std::unordered_map<uint64_t, FiledTable> byKey;
};
// Made on first use and never destroyed, so destructors that run at exit can still use it.
Tables& Filed() {
    static Tables* const tables = new Tables;
    return *tables;
}

bool IsFree(const KeyedLookupEntry& entry) {
    return entry.first == 0 && entry.second == 0;
}

const KeyedLookupEntry* FindEntry(const KeyedLookup* lookup, uint64_t first, uint64_t second) {
    for (int32_t i = 0; i < lookup->count; ++i) {
        const KeyedLookupEntry& entry = lookup->entries[i];
        // The free test keeps a search for (0, 0) from returning an unused slot as a match.
        if (!IsFree(entry) && entry.first == first && entry.second == second) return &entry;
    }
    return nullptr;
}

}  // namespace

namespace KeyedLookupTables {

void Register(uint64_t key, const KeyedLookupEntry* entries, int32_t count) {
    const std::lock_guard hold(Filed().mutex);
    Filed().byKey[key] = FiledTable{entries, count};
}

void Unregister(uint64_t key) {
    const std::lock_guard hold(Filed().mutex);
    Filed().byKey.erase(key);
}

}  // namespace KeyedLookupTables

bool KeyedLookup::Build(KeyedLookup* lookup, uint64_t tableKey, uint64_t argument) {
    *lookup = KeyedLookup{};
    lookup->argument = argument;
    const std::lock_guard hold(Filed().mutex);
    const auto found = Filed().byKey.find(tableKey);
    if (found == Filed().byKey.end()) return false;
    // A negative count becomes 0 and a count of 100 becomes 72, so both copies stay inside their
    // arrays.
    lookup->count = std::clamp(found->second.count, 0, kCapacity);
    std::copy_n(found->second.entries, lookup->count, lookup->initial);
    std::copy_n(lookup->initial, lookup->count, lookup->entries);
    return true;
}

uint32_t KeyedLookup::Find(const KeyedLookup* lookup, uint64_t first, uint64_t second) {
    const KeyedLookupEntry* entry = FindEntry(lookup, first, second);
    return entry != nullptr ? entry->value : 0;
}

uint32_t KeyedLookup::FindFirst(const KeyedLookup* lookup, uint64_t first) {
    for (int32_t i = 0; i < lookup->count; ++i) {
        const KeyedLookupEntry& entry = lookup->entries[i];
        if (!IsFree(entry) && entry.first == first) return entry.value;
    }
    return 0;
}

KeyedLookupEntry* KeyedLookup::Fill(const KeyedLookup* lookup, KeyedLookupEntry* out, uint64_t first,
                                    uint64_t second) {
    const KeyedLookupEntry* entry = FindEntry(lookup, first, second);
    *out = entry != nullptr ? *entry : KeyedLookupEntry{};
    return out;
}

bool KeyedLookup::Store(KeyedLookup* lookup, uint64_t first, bool flag, uint32_t value) {
    const uint64_t second = flag ? 1 : 0;
    // Storing (0, 0) would leave the slot looking free and lose the value. First key 0 with the
    // flag set is the pair (0, 1) and is accepted.
    if (first == 0 && second == 0) return false;
    if (const KeyedLookupEntry* held = FindEntry(lookup, first, second)) {
        const_cast<KeyedLookupEntry*>(held)->value = value;
        return true;
    }
    // Only slots within count are candidates: a lookup built from 10 entries, none of them free,
    // refuses a new pair although its arrays have room for 72.
    for (int32_t i = 0; i < lookup->count; ++i) {
        if (!IsFree(lookup->entries[i])) continue;
        lookup->entries[i] = KeyedLookupEntry{first, second, value};
        return true;
    }
    return false;
}

void KeyedLookup::Reset(KeyedLookup* lookup) {
    std::copy_n(lookup->initial, lookup->count, lookup->entries);
}
