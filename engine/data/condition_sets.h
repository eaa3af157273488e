#pragma once

// Condition sets: records filed in the name registry under kConditionSetType that the engine
// evaluates against four values (two words and two texts) of the record that names them.

#include <cstdint>

constexpr uint64_t kConditionSetType = 0x7f0d90685305812a;

struct ConditionSet {
    // The set's test; a set without one never passes.
    bool (*test)(const ConditionSet* set, uint64_t a, uint64_t b, const char* c, const char* d) = nullptr;
    void* context = nullptr;

    // The engine's evaluation of the set for the four values.
    static bool Evaluate(const ConditionSet* set, uint64_t a, uint64_t b, const char* c, const char* d) {
        return set->test != nullptr && set->test(set, a, b, c, d);
    }
    // Files the set under its name (null unfiles it); the set must outlive its filing.
    static void File(uint64_t name, ConditionSet* set);
    // The set filed under the name with the condition-set type, else null.
    static const ConditionSet* Find(uint64_t name);
};
