#pragma once

// The components every character's table holds, one class per slot number. Each is made by
// its Create for its character and holds nothing of its own yet; the slots' own code fills
// them in place.

#include "character/class/character_component_table.h"

class Character;

class CharacterComponent0 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent0* Create(Character* character);
};

class CharacterComponent3 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent3* Create(Character* character);
};

class CharacterComponent4 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent4* Create(Character* character);
};

class CharacterComponent5 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent5* Create(Character* character);
};

class CharacterComponent6 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent6* Create(Character* character);
};

class CharacterComponent7 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent7* Create(Character* character);
};

class CharacterComponent8 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent8* Create(Character* character);
};

class CharacterComponent11 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent11* Create(Character* character);
};

class CharacterComponent12 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent12* Create(Character* character);
};

class CharacterComponent13 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent13* Create(Character* character);
};

class CharacterComponent14 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent14* Create(Character* character);
};

class CharacterComponent20 : public TableComponent {
public:
    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent20* Create(Character* character);
};
