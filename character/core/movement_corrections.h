#pragma once

// The movement step of a character: the place it is about to take, corrected so that it does
// not overlap its neighbours' capsules or come too close to a player, then the player pushed
// out of the character's body when they touch. Runs in the character's physics step, inside
// the world walk that updates one entity at a time.

#include <cstdint>

class Character;
class WorldEntity;

// Files the character in the engine's mover registry (active, with a capsule) so that its
// neighbours keep clear of it; taken out again when the character goes.
void FileAsMover(const Character* character);
void RemoveMover(const Character* character);

// Nothing in this engine moves a character by itself, so the place it is about to take is the
// one it stands at: a correction is applied only when a neighbour or a player pushes it.
void StepMovementCorrections(Character* character, WorldEntity* player);

namespace MovementCorrectionCounts {

struct Counts {
    uint64_t separations = 0;   // corrections asked of the neighbours
    uint64_t pushed = 0;        // of those, moved by a neighbour
    uint64_t touchedAhead = 0;  // of those, touching a neighbour ahead of the movement
    uint64_t keptClear = 0;     // moved away from the nearest player
    uint64_t contactTests = 0;  // player contact tests made (a player and the contact bit)
    uint64_t contacts = 0;      // of those, touching
    uint64_t pushedOut = 0;     // the player moved out of a character's body
};

Counts Read();
void Reset();

}  // namespace MovementCorrectionCounts
