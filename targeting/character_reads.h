#pragma once

// What the targeting reads of a character beyond its class's own operations.

#include <cstdint>

class Character;
class EventMessage;
struct HitResult;
struct Vec4;

// The character works the hit out into outcome.
void ProcessHitEventFor(Character* character, const EventMessage* hit, HitResult* outcome);
// The character's mode word.
int32_t CharacterModeOf(const Character* character);
// Whether the population limit may remove the character, and whether it is kept from removal.
bool MayCharacterBeRemoved(const Character* character);
bool IsKeptFromRemoval(const Character* character);
// The class flag: bit 1 of the character's first flag byte.
bool HasClassFlag(const Character* character);

// out := the point of the character's own frame that `selector` names; returns out.
Vec4* LocalPointOf(const Character* character, Vec4* out, int32_t selector);
// out := the point the engine's look starts from for the character; returns out.
Vec4* EngineLookPointOf(const Character* character, Vec4* out);
// Whether the character may not look now, and whether it asks others not to look at it.
bool IsCharacterLookBlocked(const Character* character);
bool IsCharacterVetoingLook(const Character* character);
// Whether the character moves in movement category 6 (Character::IsMovementCategory6).
bool IsCharacterMovementCategory6(const Character* character);
