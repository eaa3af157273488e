#pragma once

// A curve's points as data gives them: a list of [x, y] pairs, x ascending.

#include <vector>

#include "engine/data/curve.h"

struct PropertyValue;

// A whole or fractional number as a float; false for any other value.
bool ReadDataNumber(const PropertyValue* value, float* out);
// Appends the points of `list` to out; false when it is no list of [x, y] number pairs with x
// strictly ascending (out then holds the points read before the fault).
bool ReadCurvePoints(const PropertyValue* list, std::vector<CurvePoint>* out);
