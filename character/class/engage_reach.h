#pragma once

// The engage test a follower asks of its leader.

class Character;

// Whether the character is engaging a target within `factor` times its weapon's range: the
// target its request names lies that near (at any distance when the weapon sets no range).
// False without a target.
bool IsEngagingWithin(const Character* character, float factor);
