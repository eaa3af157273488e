#pragma once

// A value binding: a 16-byte value kept for a target's slot, either the one stored for it or
// the game's default, copied into the slot whenever the binding is applied.

#include "engine/world/transform.h"

struct ValueBinding {
    Vec4* target = nullptr;  // the target's slot; null while nothing is bound
    Vec4 stored{};
    Vec4 current{};
};

// The value a binding takes when it is asked for the default.
Vec4* GetDefaultBindingValue();

// With a target: current := the default (when asked) or the stored value, copied into the
// target's slot, which is returned. Null, and nothing changed, without a target.
Vec4* ApplyStoredOrDefaultValue(ValueBinding* binding, bool useDefault);
