#include "character/core/movement_component.h"

bool MovementComponent::HasEffectiveState(const MovementComponent* component) {
    if (component->stateWords[0] != 0) return true;
    return component->stateWords[1] != 0 && component->stateWords[2] != 0 && component->fallbackWord != 0;
}

bool MovementComponent::IsEffectiveStateOne(const MovementComponent* component) {
    int32_t value = component->baseWord;
    if (component->stateWords[0] != 0)
        value = component->stateWords[0];
    else if (component->stateWords[1] != 0 && component->stateWords[2] != 0 && component->fallbackWord != 0)
        value = component->fallbackWord;
    return value == 1;
}
