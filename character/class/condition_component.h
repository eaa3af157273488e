#pragma once

// A character's condition as hit processing reads it: an integer level that a hit taken
// without its reaction is measured from, and the rate reactions play at when the game asks
// the condition for it.

#include <cstdint>

class ConditionComponent {
public:
    static constexpr float kDefaultRate = 1.0f;

    static int32_t GetLevel(const ConditionComponent* component) { return component->level; }
    static float GetRate(const ConditionComponent* component) { return component->rate; }
    static void SetLevel(ConditionComponent* component, int32_t level) { component->level = level; }
    static void SetRate(ConditionComponent* component, float rate) { component->rate = rate; }
    // The condition as a fraction: 1 whole, 0 spent.
    static float GetCondition(const ConditionComponent* component) { return component->condition; }
    static void SetCondition(ConditionComponent* component, float condition) {
        component->condition = condition;
    }

private:
    int32_t level = 0;
    float rate = kDefaultRate;
    float condition = 1.0f;
};
