/*
 * Reads and sets single fields of a character for callers that know only the forward-declared
 * class, which spares them its full header.
 */
#include "app/character_reads.h"

#include "character/class/character.h"

Inventory* CharacterInventoryOf(const Character* character) {
    return character->inventory;
}

uint64_t CurrentTargetKeyOf(const Character* character) {
    return character->currentTargetKey;
}

uint64_t LastPostedTargetOf(const Character* character) {
    return character->lastPostedTarget;
}

void SetLastPostedTargetOf(Character* character, uint64_t target) {
    character->lastPostedTarget = target;
}
