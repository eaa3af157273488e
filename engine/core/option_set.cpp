/*
 * Works on a fixed array whose first count entries are in use, searched linearly by key. A zeroed
 * set is a valid empty one.
 */
#include "engine/core/option_set.h"

int32_t OptionSet::ApplyKeys(OptionSet* set, int32_t mode, int32_t flag, const uint64_t* keys, int32_t count,
                             int32_t level) {
    // Counts applies, not entries: keys {5, 5} on an empty set return 2 but fill one entry.
    int32_t applied = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto* entry = const_cast<OptionSetEntry*>(Find(set, keys[i]));
        if (entry == nullptr) {
            // Goes on rather than stopping, since a later key may already have an entry to update.
            if (set->count == kCapacity) continue;
            entry = &set->entries[set->count++];
        }
        *entry = OptionSetEntry{keys[i], mode, flag, level};
        ++applied;
    }
    return applied;
}

void OptionSet::SelectKey(OptionSet* set, uint64_t key) {
    set->selectedKey = key;
}

void OptionSet::SetPair(OptionSet* set, float first, float second) {
    set->pair[0] = first;
    set->pair[1] = second;
    set->pairSets++;
}

bool OptionSet::Activate(const OptionSet* set, uint64_t key) {
    return Find(set, key) != nullptr;
}

const OptionSetEntry* OptionSet::Find(const OptionSet* set, uint64_t key) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key == key) return &set->entries[i];
    }
    return nullptr;
}

void OptionSet::Clear(OptionSet* set) {
    *set = OptionSet{};
}
