#pragma once

// A destination that goes along with a world object: bound to the object, it stands where the
// object stands, or at its own target location while it has one, so a character walking to it
// follows the object. It is an engine object itself, registered while bound, so a move request
// names it by object id like any other.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"

// How the target is followed; the flag says the setting is in force.
struct FollowSetting {
    float keepDistance = 0.0f;  // how near the follower stays; 0: the locomotion's own
    uint8_t flag = 0;
};

struct ObjectFollowTarget : EngineObject {
    const EngineObject* bound = nullptr;
    // The two target words: the location's reference part and its position.
    LocationRef target;
    FollowSetting setting;

    // A zero-filled target from the current heap, constructed; null when memory ran out.
    static ObjectFollowTarget* Create();
    static void Destroy(ObjectFollowTarget* followTarget);

    // Binds to the object (null unbinds) and registers the target; returns the target.
    static ObjectFollowTarget* Bind(ObjectFollowTarget* followTarget, const EngineObject* object);
    static void SetTarget(ObjectFollowTarget* followTarget, const LocationRef& location);
    static void ApplySetting(ObjectFollowTarget* followTarget, const FollowSetting& setting, uint8_t flag);
    // Bound to an object the world still holds, and registered itself.
    static bool IsValid(const ObjectFollowTarget* followTarget);
    // Its own target location's position while it has one, else the bound object's.
    static Vec4 GetPosition(const ObjectFollowTarget* followTarget);
    // Brings the position a follower walks to up to date.
    static void Track(ObjectFollowTarget* followTarget);
    // Lets the object go and leaves the registry: no longer valid.
    static void Stop(ObjectFollowTarget* followTarget);
    // The bound object moved from [low, high) by delta.
    static void Relocate(ObjectFollowTarget* followTarget, ptrdiff_t delta, const void* low,
                         const void* high);
};
