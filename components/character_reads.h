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
// The ride tuning name of `index` (0 main, 1 alternative); 0 takes the ride's default, as does
// any other index.
uint64_t RideTuningNameOf(const Character* character, int32_t index);
// The character refuses to be bumped into a paired reaction, whatever the radius.
bool RefusesBump(const Character* character, float radius);
// Takes the ride attachment value from the character's attach record (0 without one) and asks
// for its attachment to be refreshed from it; nothing for null.
void RefreshRide(Character* character);
