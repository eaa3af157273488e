#pragma once

// The engine's rule record: which rule an entity's action of kind (a, b) follows. The engine
// names every action by its default rule; game code may replace the key.

#include <cstdint>

struct RuleRecord {
    static constexpr uint64_t kDefaultRuleKey = 0x39b709926dc2a60d;

    uint64_t key;
    int32_t a;
    int32_t b;
};

// out := the engine's record for (a, b); returns out.
RuleRecord* GetEngineRuleRecord(RuleRecord* out, int32_t a, int32_t b);
