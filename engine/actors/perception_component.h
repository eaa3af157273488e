#pragma once

// The part of an entity that the others' senses read: whether the entity is shown to them or
// hidden, and the first of its states, which it reports while something has it in view.

#include <cstdint>

struct PerceptionComponent {
    uint8_t firstState = 0;
    uint8_t shown = 1;
    // The engine's proximity test: one of its own sensors stands near enough to sense the entity.
    uint8_t nearSensed = 0;
    uint32_t shows = 0;
    uint32_t hides = 0;

    // From the engine heap, shown; null when allocation fails.
    static PerceptionComponent* Create();
    static void Destroy(PerceptionComponent* component);
    static bool ReportsFirstState(const PerceptionComponent* component) {
        return component != nullptr && component->firstState != 0;
    }
    // Shows the entity (visible) or hides it; each telling is counted.
    static void Show(PerceptionComponent* component, bool visible);
};
