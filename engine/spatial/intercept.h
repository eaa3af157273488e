#pragma once

// Where to aim a shot of fixed speed at a target moving in a straight line: the target's
// position after the shot's flight time, refined a given number of times (each refinement
// measures the flight to the last aim point).

#include <cstdint>

#include "engine/world/transform.h"

// The target itself for no refinement or a speed that is not positive.
Vec4 SolveIntercept(const Vec4& target, const Vec4& velocity, const Vec4& origin, int32_t refinements,
                    float speed);
