#pragma once

// The signed angle between two directions about an axis, in radians: positive when turning r
// onto v is a right-handed turn about the axis. Both are taken across the axis first.

#include "engine/world/transform.h"

float AngleAround(const Vec4& v, const Vec4& r, const Vec4& axis);
