#pragma once

// The engine's heading turn: a heading (radians about the up axis) brought toward a target no
// faster than a rate limit, the shorter way round. The caller keeps the turn's state word.

// The new heading, in (-pi, pi]; *state := the turn rate this step used (radians a second).
float TurnTowards(float* state, float current, float target, float dt, float limit);
