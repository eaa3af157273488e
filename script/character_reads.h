#pragma once

// What the natives ask of a character beyond its slim header: its active module, what it uses,
// its stimulus profile and the items handed to it.

#include <cstdint>

class Character;
class ItemEntity;
class WorldEntity;

// The id of the active behaviour module, 0 when none is active.
uint64_t ActiveModuleIdOf(const Character* character);

// The entity the character uses now, or null.
WorldEntity* UseTargetOf(const Character* character);
// out := the character's point use record, or null.
void PointUseRecordOf(const Character* character, const void** out);
// Sets the stimulus profile table the character perceives with in place of its type's (0: none).
void SetStimulusProfileOverrideOf(Character* character, uint64_t profile);
// Hands the item to the character; whether it took it.
bool GiveItemTo(Character* character, ItemEntity* item, bool fromPlayer, int32_t extra);
