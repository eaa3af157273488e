#pragma once

// The engine's secondary actor: an actor that is steered by another (a mount, a carried
// actor). It keeps a status object that readers refresh before they ask about its state,
// and the entity it is engaged with.

#include <cstdint>

#include "engine/actors/actor_entity.h"
#include "engine/world/entity_queries.h"

// The secondary actor's status; a refresh brings it up to the actor's state now.
class SecondaryActorStatus : public EntityStatus {
public:
    virtual void Refresh() { ++refreshCount; }

    uint32_t refreshCount = 0;
};

class SecondaryActor : public ActorEntity {
public:
    SecondaryActor();

    static ClassDescriptor* Descriptor();
    // The entity as a secondary actor, or null (null in, null out).
    static SecondaryActor* Cast(WorldEntity* entity);
    static SecondaryActor* CastAny(void* entity) { return Cast(static_cast<WorldEntity*>(entity)); }
    // The live entity it is engaged with, or null.
    static WorldEntity* GetEngagedEntity(const SecondaryActor* actor) { return actor->engaged.Resolve(); }

    EntityStatus* GetStatusObject() const override { return const_cast<SecondaryActorStatus*>(&status); }

    // Its busy tests: the busy object's answer and the count of requests still pending.
    static bool IsBusy(const SecondaryActor* actor) { return actor->busy != 0; }
    static int32_t GetPendingCount(const SecondaryActor* actor) { return actor->pendingCount; }

    SecondaryActorStatus status;
    EntityHandle engaged;
    uint8_t busy = 0;
    int32_t pendingCount = 0;
};
