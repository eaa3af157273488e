/*
 * Computes what share of a counter is left and records noted changes without touching the live
 * value.
 */
#include "components/counter_component.h"

float CounterComponent::GetRatio(const CounterComponent* counter) {
    if (counter->count <= 0) return 0.0f;
    return static_cast<float>(counter->value) / static_cast<float>(counter->count);
}

void CounterComponent::NoteChange(CounterComponent* counter, int32_t value, GameTime now) {
    counter->notedValue = value;
    counter->changeStamp = now;
}
