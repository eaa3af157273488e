#pragma once

// The service entity: the spawned object that stands for the event service in the world.
// While it lives its handle is the service's; the service's frame step ticks it.

#include <cstdint>

#include "entities/base/registered_object.h"

class ServiceEntity : public RegisteredObject {
public:
    static ClassDescriptor descriptor;

    ServiceEntity();
    ~ServiceEntity() override;

    static ServiceEntity* Cast(WorldEntity* object);
    // Records the entity's handle as the service entity's, then the spawned-object set-up.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // The service's per-frame tick.
    virtual void ServiceTick();

    uint64_t ticks = 0;
    int64_t lastTickTime = 0;  // service 1's clock at the latest tick
};

namespace ServiceEntityOps {
// Spawns the service entity into the service-object group; the new entity or null.
WorldEntity* Spawn();
// Lets the service entity's handle go and clears it; 0.
int32_t ReleaseHandle();
}  // namespace ServiceEntityOps
