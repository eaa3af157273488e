#pragma once

// A component's keyed value set read as a selection set: each 64-bit value is a choice of that
// action under its key, all of one weight, so the first filed wins a tie.

#include "engine/actors/selection_set.h"
#include "engine/animation/keyed_value_set.h"

// False when no value of the set is a choice the request allows.
bool SelectFromValueSet(const KeyedValueSet& values, const SelectionRequest& request, SelectionChoice* out);
