#pragma once

// What the world's passes read of a character beyond its class's own operations.

class Character;
class PointSequence;
struct SpawnParameterSet;

// The character takes part in this frame's world steps: bit 5 of its first flag byte, while
// it is active.
bool IsActiveThisFrame(const Character* character);
// True when either of the two block-reporting components of the table reports a block.
bool HasBlockingComponent(const Character* character);
// The path the character moves along, or null.
const PointSequence* MovementPathOf(const Character* character);
// Whether the world draws the character's trace (its trace flag; the developer switch aside).
bool IsTraceFlagged(const Character* character);
// The description a successor of the character is spawned from: its type definition, tick
// profile, movement-mode name, reduced mode, behaviour root and animation component.
void DescribeRespawn(const Character* character, SpawnParameterSet* out);
// The character may be engaged now: its engagement is not blocked and its hold-off has passed.
bool PassesEngagementTest(const Character* character);
