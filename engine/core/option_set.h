#pragma once

// An option set: the engine's list of option keys applied to a service, each applied with its
// mode, flag and level, plus the key selected for tuning and the pair of floats set on it.
// A key counts as active from its apply until the set is cleared.

#include <cstdint>

struct OptionSetEntry {
    uint64_t key;
    int32_t mode;
    int32_t flag;
    int32_t level;
};

struct OptionSet {
    static constexpr int32_t kCapacity = 32;

    OptionSetEntry entries[kCapacity];
    int32_t count;
    uint64_t selectedKey;
    float pair[2];
    int32_t pairSets;  // times SetPair ran

    // Applies `count` keys in order; a key applied again takes its new mode, flag and level.
    // Keys that no longer fit are dropped. Returns the number applied.
    static int32_t ApplyKeys(OptionSet* set, int32_t mode, int32_t flag, const uint64_t* keys, int32_t count,
                             int32_t level);
    static void SelectKey(OptionSet* set, uint64_t key);
    // Sets the pair on the selected key.
    static void SetPair(OptionSet* set, float first, float second);
    // True when the key has been applied: it is active.
    static bool Activate(const OptionSet* set, uint64_t key);
    static const OptionSetEntry* Find(const OptionSet* set, uint64_t key);
    static void Clear(OptionSet* set);
};
