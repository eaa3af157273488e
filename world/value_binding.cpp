/*
 * Copies a stored or default value through `current` into a target's slot, after every check has
 * passed, so a refused call changes nothing.
 */
#include "world/value_binding.h"

// All callers share this one object; writing through the pointer would change the default for
// every later binding.
Vec4* GetDefaultBindingValue() {
    static Vec4 value{0.0f, 0.0f, 0.0f, 1.0f};
    return &value;
}

Vec4* ApplyStoredOrDefaultValue(ValueBinding* binding, bool useDefault) {
    if (binding->target == nullptr) return nullptr;
    binding->current = useDefault ? *GetDefaultBindingValue() : binding->stored;
    *binding->target = binding->current;
    return binding->target;
}

Vec4* ApplyStoredOrDefaultValueIfEnabled(SwitchedValueBinding* binding, bool useDefault) {
    SwitchedBindingTarget* target = binding->target;
    if (target == nullptr || (target->flags & SwitchedBindingTarget::kEnabled) == 0) return nullptr;
    if (target->defaultRecord == nullptr) return nullptr;
    binding->current = useDefault ? *target->defaultRecord : binding->stored;
    target->slot = binding->current;
    return &target->slot;
}
