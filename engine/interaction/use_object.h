#pragma once

// A use object: an engine object of kind 4 that characters use at a placement of its own. It
// is found again by its key, and asked for its extent (three scale values).

#include <cstdint>

#include "engine/world/entity_targets.h"
#include "engine/world/transform.h"

struct UseObject : EngineObject {
    UseObject() : EngineObject{kUseKind, 0, Vec4{}, 0, nullptr, Vec4{}} {}

    uint64_t useKey = 0;
    Transform useTransform{};  // where it is used, in world space
    Vec4 extent{};

    // The object as a use object: null unless it is one (kind 4).
    static const UseObject* Cast(const EngineObject* object) {
        return object != nullptr && object->kind == kUseKind ? static_cast<const UseObject*>(object)
                                                             : nullptr;
    }
};
