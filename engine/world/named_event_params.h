#pragma once

// A named event the animation and behaviour data raise on an entity: its name and up to 16
// named parameters (each value 8 bytes, read as a name, an integer, a boolean or a float),
// and whether it came from the primary layer.

#include <cstdint>
#include <cstring>

struct NamedEventParams {
    static constexpr int32_t kCapacity = 16;
    struct Parameter {
        uint64_t key;
        uint64_t value;
    };

    uint64_t name = 0;
    Parameter parameters[kCapacity] = {};
    int32_t count = 0;
    uint8_t isPrimary = 0;

    static uint64_t* GetName(const NamedEventParams* list, uint64_t* out) {
        *out = list->name;
        return out;
    }
    // The parameter under the key, or null.
    static const Parameter* Find(const NamedEventParams* list, uint64_t key) {
        for (int32_t i = 0; i < list->count && i < kCapacity; ++i)
            if (list->parameters[i].key == key) return &list->parameters[i];
        return nullptr;
    }
    static float AsFloat(const Parameter* parameter) {
        float value = 0.0f;
        std::memcpy(&value, &parameter->value, sizeof(value));
        return value;
    }
};
