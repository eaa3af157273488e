#include "world/value_binding.h"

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
