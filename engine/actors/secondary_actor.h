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
    // The engine's state test: holds while another steers the actor's body (it is carried or
    // held), set by whatever takes hold of it.
    bool PassesStateTest() const { return steered != 0; }

    uint32_t refreshCount = 0;
    uint8_t steered = 0;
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

    // The text its voice cues are named with; null or empty for none.
    const char* voiceSetText = nullptr;
    // The value it reports of its kind's side: 1.0 while it stands in for another's kind.
    static float GetReportedSideValue(const SecondaryActor* actor) { return actor->reportedSideValue; }
    float reportedSideValue = 0.0f;

    EntityStatus* GetStatusObject() const override { return const_cast<SecondaryActorStatus*>(&status); }

    // Its busy tests: the busy object's answer and the count of requests still pending.
    static bool IsBusy(const SecondaryActor* actor) { return actor->busy != 0; }
    // It may act now: nothing steers its body and it is not busy.
    static bool MayActNow(const SecondaryActor* actor) {
        return !actor->status.PassesStateTest() && !IsBusy(actor) && actor->pendingCount == 0;
    }
    static int32_t GetPendingCount(const SecondaryActor* actor) { return actor->pendingCount; }

    // Its crossing probe: how many door planes its motion crossed, and the direction of the
    // last crossing.
    static int32_t GetCrossingCount(const SecondaryActor* actor) { return actor->crossingCount; }
    static Vec4 GetCrossingDirection(const SecondaryActor* actor) { return actor->crossingDirection; }
    // Whether it is passing through something (a door) under its own traversal now.
    static bool IsTraversing(const SecondaryActor* actor) { return actor->traversal.active != 0; }
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }

    // The traversal component: which door it takes, whether it is busy in one of its three
    // busy states, and its own test of a door.
    struct Traversal {
        uint8_t active = 0;
        const WorldEntity* acceptedDoor = nullptr;
        uint8_t busyStates[3] = {};
        bool (*doorTest)(const SecondaryActor* actor, const WorldEntity* door) = nullptr;
    };
    static bool AcceptsDoor(const SecondaryActor* actor, const WorldEntity* door) {
        return actor->traversal.acceptedDoor == door;
    }
    static bool IsTraversalBusy(const SecondaryActor* actor) {
        const uint8_t* busy = actor->traversal.busyStates;
        return busy[0] != 0 || busy[1] != 0 || busy[2] != 0;
    }
    static bool TestDoor(const SecondaryActor* actor, const WorldEntity* door) {
        return actor->traversal.doorTest != nullptr && actor->traversal.doorTest(actor, door);
    }

    SecondaryActorStatus status;
    EntityHandle engaged;
    uint8_t busy = 0;
    int32_t pendingCount = 0;
    int32_t crossingCount = 0;
    Vec4 crossingDirection;
    Vec4 motion;
    Traversal traversal;
};
