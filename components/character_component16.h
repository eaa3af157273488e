#pragma once

// The component in slot 16 of a carrier: the object it is to hand over, the point and the
// direction it hands it over at, and the objects it has handed over.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterComponent16 : public TableComponent {
public:
    static constexpr int32_t kSlot = 16;
    // Zero-filled from the engine heap; null when allocation fails.
    static CharacterComponent16* Create();
    // The carrier leaves the world: the pending object is dropped.
    static void Shutdown(CharacterComponent16* component) {
        component->pending.Clear();
        component->shutDown = 1;
    }
    static bool HasPendingObject(const CharacterComponent16* component) {
        return component->pending.IsLive();
    }
    static Vec4* GetTargetPoint(const CharacterComponent16* component, Vec4* out) {
        *out = component->targetPoint;
        return out;
    }
    static Vec4* GetTargetDirection(const CharacterComponent16* component, Vec4* out) {
        *out = component->targetDirection;
        return out;
    }
    // Hands the pending object over through the component's operation, records it as handed
    // and clears the pending slot; nothing without one.
    static void HandOverObject(CharacterComponent16* component, int32_t a, int32_t b, uint64_t value);
    static void ClearPendingObject(CharacterComponent16* component) { component->pending.Clear(); }

    // The hand-over itself: the base only records it.
    virtual void OnHandOver(const EntityHandle& object, uint64_t value) {
        (void)object;
        lastValue = value;
    }

    EntityHandle pending;
    EntityHandle lastHanded;
    Vec4 targetPoint{};
    Vec4 targetDirection{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t handedCount = 0;
    uint64_t lastValue = 0;
    uint8_t shutDown = 0;
};
