#pragma once

// The components a character's table gives by role rather than by slot: the equipment
// component, the control component and the item-action component.

#include <cstdint>

#include "character/class/character_component_table.h"

class EquipmentComponent : public TableComponent {
public:
    // The item number of the equipped item (1: the primary item is in the hand).
    int32_t GetState() const { return equippedItem; }
    // Told each frame the active module waits for its requests while the item action runs.
    void OnModuleWaiting() { ++moduleWaits; }

    int32_t equippedItem = 0;
    uint32_t moduleWaits = 0;
};

class ControlComponent : public TableComponent {
public:
    void Restart() { ++restarts; }

    uint32_t restarts = 0;
};

class ItemActionComponent : public TableComponent {
public:
    bool IsActive() const override { return active != 0; }

    uint8_t active = 0;
    void* actionObject = nullptr;  // the action in hand, not owned
};
