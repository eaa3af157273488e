#pragma once

// The engine's actor class, between WorldEntity and the game's characters: the root of every
// entity that moves and acts on its own. The game reads its 16-bit actor tag.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct ActorKindRecord;

// The type hash the actor class is filed under, which classes derived from it name as parent.
constexpr uint64_t kActorEntityTypeHash = HashTypeName("ActorEntity");

class ActorEntity : public WorldEntity {
public:
    ActorEntity();

    static ClassDescriptor* Descriptor();
    // The entity as an actor, or null (null in, null out); the untyped form takes the
    // entity's root address.
    static ActorEntity* Cast(WorldEntity* entity);
    static ActorEntity* CastAny(void* entity);
    // Whether the actor's body is driven by the physics simulation now (as a limp body is);
    // false for null and for every actor the engine has not handed to the simulation.
    static bool IsBodySimulated(const WorldEntity* actor);
    // The engine hands the body to the simulation, or takes it back.
    static void SetBodySimulated(const WorldEntity* actor, bool simulated);
    static void ResetSimulatedBodies();
    // The engine's pace of an acting entity (WorldEntity::pace): its gait (0 to 2 in use),
    // its first state query, whether it vetoes wandering now, and the height of its agent.
    static int32_t GetGait(const WorldEntity* actor) { return actor->pace.gait; }
    static bool QueryStateA(const WorldEntity* actor) { return actor->pace.stateA != 0; }
    static bool WanderVeto(const WorldEntity* actor) { return actor->pace.wanderVeto != 0; }
    static float GetAgentHeight(const WorldEntity* actor) { return actor->pace.agentHeight; }

    // Whether a simulated body has come to rest (the engine marks it so); false for null.
    static bool IsBodySettled(const WorldEntity* actor);
    static void SetBodySettled(const WorldEntity* actor, bool settled);

    // Told after a cue was played for the actor (a body cue, and a contact or voice cue); the
    // argument is the engine's and 0 today.
    virtual void NotifyCuePlayed(int32_t /*argument*/) {}
    virtual void NotifyContactCuePlayed(int32_t /*argument*/) {}
    // Whether the actor takes the cue of a body event while the engine's cue flag is set.
    virtual bool AcceptsCue() const { return false; }
    // Told when an effect event attached an effect to the actor (the argument is 1).
    virtual void OnEventEffect(int32_t /*argument*/) {}
    // The definition key of what the actor has equipped now; 0 for nothing.
    virtual uint64_t GetEquipmentKey() const { return equipmentKey; }
    // The record of what kind of actor it is; null for none.
    virtual const ActorKindRecord* GetKindRecord() const { return kindRecord; }

    uint16_t actorTag = 0;
    // The strongest effect request made for the actor so far: its point name and strength.
    uint64_t strongestRequestName = 0;
    float strongestRequestStrength = 0.0f;
    // The actor's second body-part list (the primary is WorldEntity::physicsParts); not owned.
    BodyPartList* secondaryParts = nullptr;
    // When the actor last changed state in a way that holds off effects placed on it.
    GameTime stamp = kNeverTime;
    uint64_t equipmentKey = 0;
    const ActorKindRecord* kindRecord = nullptr;  // not owned
    // Two engine state bytes that hold back an announced held-item effect: bit 1 of the first,
    // or any value of the second.
    uint8_t itemEffectStates[2] = {};
};
