#pragma once

// The state a character enters when it stops acting: a one-time end request, the named
// variant of a timed end, the body's release after enough updates, and the character's state
// stored in the slot registry once its body has settled.

#include <cstdint>

#include "engine/tick/tick_object.h"

class Character;
class PlacedObject;

class CharacterEndState : public TickObject {
public:
    explicit CharacterEndState(Character* character) : character(character) {}

    static void Enter(CharacterEndState* state);
    static void Update(CharacterEndState* state);
    // The character's property holder with bit 7 of its flag byte cleared; null without one.
    static PlacedObject* Exit(CharacterEndState* state);

    Character* character;
    int32_t frames = 0;       // updates since entry; 0 during the first
    uint8_t requestDone = 0;  // the end request went out, or is not wanted
};
