#pragma once

// The common per-frame bookkeeping of a living character, a step object the character classes
// run beside the character's own step: ground read, hit cooldown, projection latch, event
// tracker, nearby scan and the use item's partner stamps.

#include <cstdint>

#include "engine/tick/tick_object.h"

class Character;

class CharacterTicker : public TickObject {
public:
    explicit CharacterTicker(Character* character) : character(character) {}

    static void Step(CharacterTicker* ticker);

    Character* character;
};
