#pragma once

// The roots of this subsystem's world entities: EntityBase, and PropEntity with the inline
// part (the EntityInterface sub-object and the fields behind it) that every prop carries.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

// An interface class of its own; every PropEntity carries it as a sub-object at the same
// place, so the engine layer reaches any prop through it. Small standalone objects of one
// or two words implement it too.
class EntityInterface {
public:
    virtual ~EntityInterface() = default;
    // The world's static team entity set or entity family A's record that the name hash stands
    // for, or null; the two engine values are not used.
    virtual void* NamedTeamSetLookup(uint64_t nameHash, uint64_t first, uint64_t second);
};

class EntityBase : public WorldEntity {
public:
    static ClassDescriptor descriptor;

    EntityBase();
    ~EntityBase() override = default;

    // Base operations; overrides call them first (EntityBase::SpawnInit(out, params)).
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // A clip request sent to the entity plays on the layers of its own animation.
    void HandleMessage(NamedMessage* message) override;
    void UpdateStep() override;
};

class PropEntity : public EntityBase, public EntityInterface {
public:
    static ClassDescriptor descriptor;

    // Bit of interfaceFlags: set while the entity is disabled, cleared when a class
    // finishes its spawn-time initialise or the entity is enabled again.
    static constexpr uint16_t kInterfaceDisabledBit = 1u << 6;

    PropEntity();
    ~PropEntity() override = default;

    static PropEntity* Cast(WorldEntity* object);
    static PropEntity* CastAny(void* object);

    // The base operations of every prop class; overrides call them first.
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;
    void FrameUpdate() override;
    void UpdateStep() override;
    void Remove() override;
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;
    void* StaticLookup(void* argument) override;

    // The prop's answers to the start, reset and link messages its classes pass on: each
    // leaves the request for the prop's states to take (the latest stands until taken).
    enum PropRequest : uint8_t { kNoRequest = 0, kStartRequest = 1, kResetRequest = 2, kLinkRequest = 3 };
    void OnStartMessage(NamedMessage* message, uint64_t id, const TypedValue& argument);
    void OnResetMessage(NamedMessage* message, uint64_t id, const TypedValue& argument);
    void OnLinkMessage(NamedMessage* message, uint64_t id, const TypedValue& argument);
    // The request left since the last call, which clears it.
    PropRequest TakeRequest();

    EntityInterface* GetInterface() { return this; }
    int32_t GetInterfaceValue() const { return interfaceValue; }
    void SetInterfaceValue(int32_t value) { interfaceValue = value; }
    void* GetInterfaceObject() const { return interfaceObject; }

    // The inline part behind the interface sub-object, zero at construction.
    uint8_t interfaceByte = 0;
    uint64_t interfaceWord = 0;
    uint32_t interfaceCount = 0;
    uint64_t interfaceId = 0;
    uint16_t interfaceFlags = 0;
    int32_t interfaceValue = 0;
    uint64_t interfaceWord2 = 0;
    uint32_t interfaceCount2 = 0;
    void* interfaceObject = nullptr;
    uint8_t interfaceBlock[16] = {};
    uint8_t interfaceTail = 0;
    PropRequest pendingRequest = kNoRequest;
};
