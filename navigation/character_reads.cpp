/*
 * Reads a character's body shape and navigation mode; the non-const overload returns a reference,
 * so callers can write the mode.
 */
#include "navigation/character_reads.h"

#include "character/class/character.h"

const BodyShape* BodyShapeOf(const Character* character) {
    return character->GetBodyShape();
}

uint8_t& NavigationModeOf(Character* character) {
    return character->navigationMode;
}

uint8_t NavigationModeOf(const Character* character) {
    return character->navigationMode;
}
