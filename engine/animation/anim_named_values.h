#pragma once

// Named values an animation parameter hands its graph (a start value, a target), and the
// position of the source the parameter reads: here the parameter is its own source, so the
// source's value is the parameter's current value.

#include <cstdint>

#include "engine/animation/animation.h"

namespace AnimParameterValues {

// Nothing for a null parameter.
void SetNamedValue(AnimParameter* parameter, uint64_t name, float value);
// False (out untouched) while the parameter holds no value of that name.
bool GetNamedValue(const AnimParameter* parameter, uint64_t name, float* out);
void Release(const AnimParameter* parameter);

// The source's value and position.
float GetSourceValue(const AnimParameter* parameter);
void SetSourcePosition(AnimParameter* parameter, float position);

}  // namespace AnimParameterValues
