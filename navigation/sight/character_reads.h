#pragma once

// What sight reads of a character beyond its class's own operations.

#include "engine/world/transform.h"

class Character;
struct VariantSelector;
struct InteractiveEntity;

// Bit 1 of the character's sight team flags: its team (4 or 9) sees every candidate.
bool HasSpecialTeamFlag(const Character* character);

// Where a character looks past the spot it uses (its peek point) and over the spot (its over
// point), and the peek point the spot itself offers a character that does not lean out.
Vec4 PeekPointFor(const Character* character, const InteractiveEntity* spot);
Vec4 OverPointFor(const Character* character, const InteractiveEntity* spot);
Vec4 SpotPeekPoint(const InteractiveEntity* spot);

// Whether a player controls the character.
bool IsCharacterControlledByPlayer(const Character* character);
// Whether the character's sight is suppressed now.
bool IsSightSuppressed(const Character* character);
// Whether the character has a distinguished entry of its own, and its flag B.
bool HasDistinguishedEntry(const Character* character);
bool HasFlagB(const Character* character);
// The character's sight variant selector.
const VariantSelector* VariantSelectorOf(const Character* character);
