#pragma once

// Named definitions: records filed in the name registry under kNamedDefinitionType that the
// engine evaluates with a few typed values to a 64-bit answer (a name), or to none.

#include <cstdint>

#include "engine/world/messages.h"

constexpr uint64_t kNamedDefinitionType = 0x4e616d6564446566;

struct NamedDefinition {
    // The definition's evaluation: true with the answer in out, false for none. A definition
    // without one answers nothing.
    bool (*evaluate)(const NamedDefinition* definition, const TypedValue* values, int32_t count,
                     uint64_t* out) = nullptr;
    void* context = nullptr;

    static bool Evaluate(const NamedDefinition* definition, const TypedValue* values, int32_t count,
                         uint64_t* out) {
        return definition->evaluate != nullptr && definition->evaluate(definition, values, count, out);
    }
    // Files the definition under its name (null unfiles it); it must outlive its filing.
    static void File(uint64_t name, NamedDefinition* definition);
    // The definition filed under the name with the definition type, else null.
    static const NamedDefinition* Find(uint64_t name);
};
