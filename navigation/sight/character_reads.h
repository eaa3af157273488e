#pragma once

// What sight reads of a character beyond its class's own operations.

class Character;

// Bit 1 of the character's sight team flags: its team (4 or 9) sees every candidate.
bool HasSpecialTeamFlag(const Character* character);
