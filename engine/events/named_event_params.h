#pragma once

// A named event the animation and behaviour data raise on an entity (EventParams): its name,
// up to 16 named parameters (each value 8 bytes, read as a name, an integer, a boolean or a
// float), an optional time span, whether it came from the primary layer, and the world
// position it was raised at.

#include <cstdint>
#include <cstring>

#include "engine/world/transform.h"

struct HeapTag;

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
    uint8_t hasTimeSpan = 0;
    float startTime = 0.0f;
    float endTime = 0.0f;
    Vec4 position{};  // where the raiser placed it in the world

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
    static uint32_t Count(const NamedEventParams* list) {
        return static_cast<uint32_t>(list->count < kCapacity ? list->count : kCapacity);
    }
    static const Parameter& At(const NamedEventParams* list, uint32_t index) {
        return list->parameters[index];
    }
    static bool HasTimeSpan(const NamedEventParams* list) { return list->hasTimeSpan != 0; }
    static float GetStartTime(const NamedEventParams* list) { return list->startTime; }
    static float GetEndTime(const NamedEventParams* list) { return list->endTime; }
    static float AsFloat(const Parameter* parameter) {
        float value = 0.0f;
        std::memcpy(&value, &parameter->value, sizeof(value));
        return value;
    }
    // A flag is its float value taken toward zero; non-zero is set.
    static bool AsFlag(const Parameter* parameter) { return static_cast<int64_t>(AsFloat(parameter)) != 0; }
    static float GetFloat(const NamedEventParams* list, uint64_t key, float fallback) {
        const Parameter* parameter = Find(list, key);
        return parameter != nullptr ? AsFloat(parameter) : fallback;
    }
    // A new copy of the list from the tagged heap in which the entry under `renameFrom` (when
    // there is one) is keyed `renameTo`; null when memory ran out. Free it with Release.
    static NamedEventParams* Create(const NamedEventParams* source, uint64_t renameFrom, uint64_t renameTo,
                                    const HeapTag* tag);
    static void Release(NamedEventParams* list, const HeapTag* tag);
};

// The engine's name for the list where the named-event records read it.
using EventParams = NamedEventParams;
