#pragma once

// An interactive entity as a character's current target (kind 0): its sub-kind and the flag
// byte after it, the points a character stands at to use it and the axes it faces along.

#include <cstdint>

#include "engine/world/entity_targets.h"

struct InteractiveEntity : EngineObject {
    static constexpr uint8_t kInteractiveKind = 0;

    InteractiveEntity() : EngineObject{kInteractiveKind, 0, Vec4{}, 0, nullptr, Vec4{}} {}

    static Vec4 GetPointA(const InteractiveEntity* entity) { return entity->pointA; }
    static Vec4 GetPointB(const InteractiveEntity* entity) { return entity->pointB; }
    static Vec4 GetAlignAxis(const InteractiveEntity* entity) { return entity->alignAxis; }
    static Vec4 GetFaceAxis(const InteractiveEntity* entity) { return entity->faceAxis; }

    uint8_t subKind = 0;
    uint8_t flags = 0;
    uint32_t useFlags = 0;  // bit 0 or 3: not usable at all
    Vec4 pointA;
    Vec4 pointB;
    Vec4 alignAxis{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 faceAxis{0.0f, 0.0f, 1.0f, 0.0f};
};

// The object that `value` names through the engine's object lookup when its kind field is 2
// (an object others can use); null when nothing answers the value or its kind differs.
EngineObject* FindInteractiveEntityKind2(uint64_t value);
