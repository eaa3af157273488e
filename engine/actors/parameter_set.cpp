/*
 * Stores and looks up parameters by linear search over the first count entries, each key appearing
 * there at most once because Set replaces before it appends.
 */
#include "engine/actors/parameter_set.h"

bool ParameterSet::Set(ParameterSet* set, uint64_t key, const Vec4& first, const Vec4& second) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        set->entries[i].values[0] = first;
        set->entries[i].values[1] = second;
        return true;
    }
    // Checked only after the search, so a full set still takes new values for a key it holds.
    if (set->count >= kCapacity) return false;
    set->entries[set->count++] = Entry{key, {first, second}};
    return true;
}

bool ParameterSet::TryGet(const ParameterSet* set, uint64_t key, uint8_t* index) {
    if (set == nullptr) return false;
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        *index = static_cast<uint8_t>(i);
        return true;
    }
    return false;
}

bool ParameterSet::GetVector(const ParameterSet* set, uint8_t index, Vec4 out[2]) {
    // Also turns away kNoIndex: 255 is above any count the set can reach, which is 16 at most.
    if (set == nullptr || index >= set->count) return false;
    out[0] = set->entries[index].values[0];
    out[1] = set->entries[index].values[1];
    return true;
}
