#pragma once

// What overrides a character's ambient layer for a while: its current entry names the override
// and how strongly it holds.

#include <cstdint>

class Character;

struct OverrideSourceEntry {
    uint64_t id;
    int32_t level;
    float weight;
    float rate;
};

class OverrideSource {
public:
    virtual ~OverrideSource() = default;
    // The entry in force, or null while the source overrides nothing.
    virtual const OverrideSourceEntry* GetCurrent() const = 0;
    // The clip the entry plays on the host's ambient layer, and the state key it plays under;
    // an entry names its clip by its id and plays under no key of its own.
    virtual uint64_t GetClip(const Character* /*host*/, const OverrideSourceEntry& entry) const {
        return entry.id;
    }
    virtual uint64_t GetStateKey(const Character* /*host*/, const OverrideSourceEntry& /*entry*/) const {
        return 0;
    }
};
