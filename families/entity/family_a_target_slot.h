#pragma once

// One of the three target slots of a family-A entity: a point or entity it keeps in view,
// with the slot's mode, index, number, callback and weight.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class FamilyATargetSlot {
public:
    using Callback = void (*)(FamilyATargetSlot* slot, uint64_t userData);

    // The engine's global default mode of a new slot.
    static constexpr uint8_t kDefaultMode = 0;

    FamilyATargetSlot() = default;
    virtual ~FamilyATargetSlot() = default;
    // Whether the slot holds a target now.
    virtual bool IsActive() const { return active != 0; }
    // The slot let go of its target; a and b are the stop's reason words.
    virtual void Stop(WorldEntity* owner, int32_t a, int32_t b) { (void)owner, (void)a, (void)b; }
    // Empties the slot (no target, the default mode, no index, inactive), then stops it.
    static void Clear(FamilyATargetSlot* slot, WorldEntity* owner);
    // The slot's per-frame step; slots are kept up by their users until the slot step exists.
    static void Update(FamilyATargetSlot* slot, WorldEntity* owner) { (void)slot, (void)owner; }

    Vec4 point;
    uint8_t active = 0;
    EntityHandle target;
    uint8_t mode = kDefaultMode;
    int32_t index = -1;
    int32_t number = 1;  // spawn numbers the three slots 0, 1 and 2
    Callback callback = nullptr;
    uint64_t userData = 0;
    uint8_t flags = 0;
    Vec4 secondPoint;
    float weight = 0.0f;
};
