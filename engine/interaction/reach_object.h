#pragma once

// An entity whose points others reach for: it counts how many reach points it offers. A
// target description of such a subject aims every point at one raised place.

#include <cstdint>

#include "engine/world/entity.h"

class ReachObject : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = HashTypeName("ReachObject");

    ReachObject();
    static ClassDescriptor* Descriptor();
    // Null for null or an entity of another class.
    static ReachObject* Cast(WorldEntity* entity);

    int32_t reachCount = 0;
};
