#pragma once

// The situation block of a character's snapshot: how exposed the character is to the hazard
// table's lights, the threats it knows of (nearest first for characters with the special
// flag), directions away from them, its allies, its named points with their masks, its status
// bits and timers, the object it is engaged with, and the tagged objects and registry points
// near it. The writer reads the world and the character and writes nothing but the snapshot;
// it only ever sets the point masks' bits (but bit 2 of pointMaskB), so their owner clears
// them before a frame's writers run.

class AttachedState;
class Character;

// Bit 1 of the character's second flag byte: the special flag of the situation writer.
constexpr unsigned char kSituationSpecialFlag = 0x02;

// An object that is no CharacterSnapshot is left alone.
void WriteSnapshotSituation(const Character* character, AttachedState* object);
