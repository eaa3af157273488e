/*
 * Stamps an action's start time and marks the component busy; both actions share one pair of
 * values.
 */
#include "components/timed_action_component.h"

void TimedActionComponent::StartAction(TimedActionComponent* component, int32_t index, GameTime now,
                                       uint64_t a, uint64_t b, int32_t /*c*/) {
    // An index of -1 or 2 returns before any write.
    if (index < 0 || index >= kActionCount) return;
    component->lastAction[index] = now;
    component->values[0] = a;
    component->values[1] = b;
    component->lastIndex = index;
    component->busy = 1;
    ++component->started;
}
