#pragma once

// A value binding: a 16-byte value kept for a target's slot, either the one stored for it or
// the game's default, copied into the slot whenever the binding is applied.

#include <cstdint>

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

// A target that may be switched off: bit 0x20000 of its flags enables it, and its default
// record holds the value it takes when the default is asked for.
struct SwitchedBindingTarget {
    static constexpr uint32_t kEnabled = 0x20000;

    uint32_t flags = 0;
    const Vec4* defaultRecord = nullptr;
    Vec4 slot{};
};

struct SwitchedValueBinding {
    SwitchedBindingTarget* target = nullptr;
    Vec4 stored{};
    Vec4 current{};
};

// As ApplyStoredOrDefaultValue, for an enabled target with a default record, whose own default
// is the one taken. Null, and nothing changed, for any other target.
Vec4* ApplyStoredOrDefaultValueIfEnabled(SwitchedValueBinding* binding, bool useDefault);
