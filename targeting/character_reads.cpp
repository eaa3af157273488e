/*
 * Gives targeting code plain functions over Character, which the header only forward-declares, so
 * callers need not include the class; each one forwards to a member or tests one flag mask.
 */
#include "targeting/character_reads.h"

#include "character/class/character.h"

void ProcessHitEventFor(Character* character, const EventMessage* hit, HitResult* outcome) {
    Character::ProcessHitEvent(character, hit, outcome);
}

int32_t CharacterModeOf(const Character* character) {
    return character->GetMode();
}

bool MayCharacterBeRemoved(const Character* character) {
    return character->MayBeRemoved();
}

bool IsKeptFromRemoval(const Character* character) {
    return (character->removalFlags & Character::kKeptFromRemoval) != 0;
}

bool HasClassFlag(const Character* character) {
    return (character->flags & Character::kClassFlag) != 0;
}
