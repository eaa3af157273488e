#pragma once

// The door unit's logic components and its marker. The main ticker does a door's frame work,
// the follow ticker plays the door along with a bound character's animation; the marker is a
// registered object the door registry lists beside the doors.

#include <cstdint>

#include "engine/world/entity.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"
#include "entities/base/registered_object.h"

class SwingDoorEntity;

// What both door components do when the engine activates or deactivates them.
class DoorComponent : public ComponentBase {
public:
    // The base step, then the served door's interface bit 6 becomes the inverse of its bit 9.
    void Activate();
    // The base step, then bit 6 cleared and the door woken.
    void Deactivate();
};

class DoorTicker : public DoorComponent {
public:
    void Tick() override;
};

class DoorFollowTicker : public DoorComponent {
public:
    void Tick() override;

    uint8_t following = 0;
};

// The unit's third component; the engine ticks it.
class DoorUnitComponent : public ComponentBase {};

class DoorMarker : public RegisteredObject {
public:
    static ClassDescriptor descriptor;
    static constexpr uint64_t kTypeHash = 0x9f83760bf042ce85;

    DoorMarker();

    static DoorMarker* Cast(WorldEntity* object) { return CheckedCast<DoorMarker>(object); }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* record) override;
    void Remove() override;
    void* StaticLookup(void* argument) override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    uint64_t GetValue() const { return value; }

    // Lists / unlists the entity (the empty handle for null) as a marker.
    static void Register(const WorldEntity* entity);
    static void Unregister(const WorldEntity* entity);

    uint64_t value = 0;
};

// The two natives that switch a door's follow source mode.
constexpr uint64_t kFollowSourceOnNative = 0xaddef2ae5c46ebbc;
constexpr uint64_t kFollowSourceOffNative = 0x173610b655c0ef81;
