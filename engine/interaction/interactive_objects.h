#pragma once

// The interactive objects of the world as the engine lists them: entities whose attached state
// is an interactive object's, with the record id that override lists name, the values of its
// definition record and the places from which a character may use it.

#include <cstdint>

#include "engine/world/entity.h"

// A box a user must stand in: its centre and half extents along the world axes.
struct UseArea {
    Vec4 centre;
    Vec4 halfExtents;

    static bool Contains(const UseArea* area, const Vec4& point);
};

// The definition record's values; a missing value reads as its default.
struct InteractiveObjectDefinition {
    uint8_t hasSetting = 0;
    uint64_t setting = 0;
    Vec4 vector{};
    uint8_t hasReach = 0;
    float reach = 0.0f;
};

class InteractiveObjectState : public AttachedState {
public:
    bool IsValid() const override { return valid != 0; }

    uint8_t valid = 1;
    uint64_t recordId = 0;
    const InteractiveObjectDefinition* definition = nullptr;  // not owned; may be null
    UseArea area{};
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
};

namespace InteractiveObjects {
constexpr int32_t kCapacity = 64;
// False when the list is full or already holds the handle.
bool Add(const EntityHandle& handle);
void Remove(const EntityHandle& handle);
int32_t Count();
// The handle at the index, or the empty handle past the count.
EntityHandle Get(int32_t index);
// The interactive object state of the handle's live entity, or null (stale handle, no state,
// a state of another class or one that reports itself invalid).
InteractiveObjectState* GetState(const EntityHandle& handle);
void Reset();
}  // namespace InteractiveObjects
