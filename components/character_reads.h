#pragma once

// What the components read of a character beyond its class's own operations.

#include <cstdint>

class Character;
struct Vec4;
struct CharacterFootRecord;
class PathObject;

// The path object the character moves along.
PathObject* PathOf(Character* character);
// out := the character's velocity; returns out.
Vec4* VelocityOf(const Character* character, Vec4* out);
// The character's mode code.
int32_t ModeCodeOf(const Character* character);
// The foot record of the clip for the character, or null.
const CharacterFootRecord* FootRecordOf(const Character* character, uint64_t clip);
