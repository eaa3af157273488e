#pragma once

// The world walk's contact upkeep: for each character, whether it counts as a contact
// candidate of the player entity this frame and its smoothed contact radius, the two values
// the character's contact routines and its snapshot read.

class CharacterBase;
class WorldEntity;

namespace WorldPool {

// How near (horizontally) the player must stand for a character to be a candidate, and how
// fast the contact radius follows the character's reach while it is one (and falls to 0 while
// it is not).
constexpr float kContactCandidateRange = 3.0f;
constexpr float kContactRadiusFollow = 0.25f;

// Bit 0 of contactFlag: the player exists, its physics object allows contacts and it stands
// within range. A null player clears the bit and lets the radius fall.
void UpdateContacts(CharacterBase* character, const WorldEntity* player);

}  // namespace WorldPool
