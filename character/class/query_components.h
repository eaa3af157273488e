#pragma once

// The look-up of a slot's component by its class, which the character's overrides use for
// the components they ask directly, and the blocker a character's actions may be held by.

#include <cstdint>

#include "character/class/character_component_table.h"

// The slot's component when it is of the slot's class; null otherwise (also without a table).
template <typename T>
T* GetSlotComponent(const CharacterComponentTable* table) {
    return table != nullptr ? dynamic_cast<T*>(ComponentTable::Get(table, T::kSlot)) : nullptr;
}

// What holds a character's actions back: whether it blocks now, and whether it permits an
// action the session asks for.
class ActionBlocker {
public:
    virtual ~ActionBlocker() = default;
    virtual bool IsBlocking() const { return blocking != 0; }
    virtual bool Permits() const { return permits != 0; }
    uint8_t blocking = 1;
    uint8_t permits = 0;
};
