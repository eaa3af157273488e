#pragma once

// What the gameplay units read of a character beyond its class's own operations.

class Character;
struct Vec4;
struct TimedStatus;

// The character's timed status, or null.
TimedStatus* TimedStatusOf(const Character* character);
// out := the point the character probes from; returns out.
Vec4* ProbePositionOf(const Character* character, Vec4* out);
