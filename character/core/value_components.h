#pragma once

// Two small components that hold one 64-bit value for their entity (B keeps two further words,
// zero after creation) and describe it to the engine with their class's fixed table.

#include <cstdint>

#include "entities/base/component_base.h"

class ValueComponentA : public ComponentBase {
public:
    // A component from the current heap holding the value; null when the allocation fails.
    static ValueComponentA* Create(uint64_t value);
    // Ends the component; with bit 0 of flags its memory goes back to the heap too.
    static void DeletingDestroy(ValueComponentA* component, uint32_t flags);
    static void Describe(uint64_t value);
    static const void* DescriptionTable();

    uint64_t value = 0;
};

class ValueComponentB : public ComponentBase {
public:
    static ValueComponentB* Create(uint64_t value);
    static void DeletingDestroy(ValueComponentB* component, uint32_t flags);
    static void Describe(uint64_t value);
    static const void* DescriptionTable();

    uint64_t value = 0;
    uint64_t words[2] = {};
};
