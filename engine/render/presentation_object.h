#pragma once

// The engine's presentation object of an entity: what the game last handed it each frame (the
// presentation mode, the binding's current value, the state byte with its named record) and
// how often the engine refreshed it since.

#include <cstdint>

#include "engine/world/transform.h"

struct PresentationObject {
    int32_t mode = 0;
    Vec4 bindingValue{};
    uint8_t stateByte = 0;
    const void* stateRecord = nullptr;  // the named record handed with the state byte, or null
    uint32_t refreshes = 0;

    static void SetMode(PresentationObject* object, int32_t mode) { object->mode = mode; }
    static void SetBindingValue(PresentationObject* object, const Vec4& value) {
        object->bindingValue = value;
    }
    static void SetStateByte(PresentationObject* object, uint8_t stateByte, const void* record) {
        object->stateByte = stateByte;
        object->stateRecord = record;
    }
    // The engine takes up what it was handed.
    static void Refresh(PresentationObject* object) { ++object->refreshes; }
};
