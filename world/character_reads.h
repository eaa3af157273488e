#pragma once

// What the world's passes read of a character beyond its class's own operations.

class Character;

// The character takes part in this frame's world steps: bit 5 of its first flag byte, while
// it is active.
bool IsActiveThisFrame(const Character* character);
// True when either of the two block-reporting components of the table reports a block.
bool HasBlockingComponent(const Character* character);
