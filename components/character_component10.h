#pragma once

// The component in slot 10 of a character's table: it takes three of the commands the
// command task hands out. None of them is built into a character yet, so each is refused and
// nothing is ever in progress; the refusals are counted for whoever asked.

#include <cstdint>

#include "character/class/character_component_table.h"

class Character;

class CharacterComponent10 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent10* Create(Character* character);
    static CharacterComponent10* Of(const Character* character);

    static bool CommandB(CharacterComponent10* component);
    static bool CommandC(CharacterComponent10* component);
    static bool CommandF(CharacterComponent10* component);
    static bool GetCommandProgress(const CharacterComponent10* component);

    uint32_t refusedCommands = 0;
};
