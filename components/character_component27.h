#pragma once

// The component of slot 27, also built for the paired slots 28 to 31 under a name. The table
// holds it through its second interface (the component part), not through its start.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/core/object_base.h"

class Character;

// The first interface: the component's own key, which the paired lookup compares.
class KeyedInterface : public ObjectBase {
public:
    virtual uint64_t GetKey() const { return key; }

    uint64_t key = 0;
};

class CharacterComponent27 : public KeyedInterface, public TableComponent {
public:
    // Built in a zero-filled block; `name` 0 for the slot-27 component itself.
    CharacterComponent27(Character* character, uint64_t name = 0, bool secondary = false);

    // Allocates, zero-fills and builds one from the current heap; null when memory ran out.
    static CharacterComponent27* Create(Character* character, uint64_t name = 0, bool secondary = false);
    // The interface the table holds.
    static TableComponent* TableInterface(CharacterComponent27* component) { return component; }
    // Back from the table's interface to the object.
    static CharacterComponent27* FromTableInterface(LogicComponent* component);

    // While it keeps its owner reacting, a busy owner still reacts to hits.
    bool KeepsReacting() const { return (stateA & kStateAHolds) != 0 || (stateB & kStateBReacting) != 0; }

    static constexpr uint8_t kStateAHolds = 0x01;
    static constexpr uint8_t kStateBIncapacitatedReacts = 0x04;
    static constexpr uint8_t kStateBReacting = 0x10;

    uint8_t secondary;
    uint8_t stateA = 0;
    uint8_t stateB = 0;
};
