/*
 * Makes and frees the component through the engine's object helpers, and records each show or
 * hide.
 */
#include "engine/actors/perception_component.h"

#include "engine/memory/made_object.h"

PerceptionComponent* PerceptionComponent::Create() {
    return MakeZeroed<PerceptionComponent>();
}

void PerceptionComponent::Destroy(PerceptionComponent* component) {
    FreeMade(component);
}

void PerceptionComponent::Show(PerceptionComponent* component, bool visible) {
    component->shown = visible ? 1 : 0;
    // The conditional picks the counter itself, so one goes up on every call, even when the state
    // stays the same.
    ++(visible ? component->shows : component->hides);
}
