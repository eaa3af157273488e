#pragma once

// What overrides a character's ambient layer for a while: its current entry names the override
// and how strongly it holds.

#include <cstdint>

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
};
