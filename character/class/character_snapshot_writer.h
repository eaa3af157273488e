#pragma once

// The character's own part of its snapshot, written after the base and common stages.

class Character;
class CharacterSnapshot;

// Reads the character only; allocates nothing.
void WriteCharacterSnapshotMembers(const Character* character, CharacterSnapshot* snapshot);
