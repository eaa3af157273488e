#pragma once

// What the targeting reads of a character beyond its class's own operations.

#include <cstdint>

class Character;
class EventMessage;
struct HitResult;

// The character works the hit out into outcome.
void ProcessHitEventFor(Character* character, const EventMessage* hit, HitResult* outcome);
// The character's mode word.
int32_t CharacterModeOf(const Character* character);
// Whether the population limit may remove the character, and whether it is kept from removal.
bool MayCharacterBeRemoved(const Character* character);
bool IsKeptFromRemoval(const Character* character);
// The class flag: bit 1 of the character's first flag byte.
bool HasClassFlag(const Character* character);
