#pragma once

// The engine's side of sight: the entity answers (state tests, named points, devices,
// awareness), the list of perceivable entities rebuilt every frame, the sight-zone query and
// the player's controlled device.

#include <cstdint>

#include "engine/world/entity.h"

// The object whose activity stands for an actor's alertness.
struct AwarenessObject {
    int32_t activeCount = 0;
    int32_t level = 0;
    uint8_t stateB = 0;

    // max(level, minimum) while the object is active, else 0.
    static int32_t GetLevel(const AwarenessObject* object, int32_t minimum);
};

// What an actor aims with: ready once its readiness reaches the threshold asked for.
struct AimObject {
    float readiness = 0.0f;

    static bool IsReady(const AimObject* aim, int32_t mode, float threshold) {
        (void)mode;  // one readiness serves every mode here
        return aim->readiness >= threshold;
    }
};

// What an actor targets.
struct TargetingObject {
    EntityHandle target;

    static EntityHandle* GetTargetHandle(const TargetingObject* object, EntityHandle* out) {
        *out = object->target;
        return out;
    }
};

// The last contact an actor made: with whom, when, and whether it still counts.
struct ContactRecord {
    EntityHandle entity;
    GameTime stamp = kNeverTime;
    uint8_t valid = 0;

    // How long ago the contact was made, at `now`.
    static GameTime GetAge(const ContactRecord* record, GameTime now) { return now - record->stamp; }
    static bool IsValid(const ContactRecord* record) { return record->valid != 0; }
    static EntityHandle* GetEntityHandle(const ContactRecord* record, EntityHandle* out) {
        *out = record->entity;
        return out;
    }
};

// The objects an actor holds that sight reads: its aim, targeting and contact objects, the
// entity linked to it (what it carries or rides), the record it holds as its linked one, and
// whether others ride it.
struct ActorSightObjects {
    AimObject* aim = nullptr;
    TargetingObject* targeting = nullptr;
    ContactRecord* contact = nullptr;
    EntityHandle linked;
    const void* linkedRecord = nullptr;
    uint8_t mountedVehicle = 0;
};

// A device an entity operates: sight sees its operator through it.
struct ControlledDevice {
    EntityHandle self;
    EntityHandle operatorHandle;  // the handle of the device's link record
    uint8_t hasLink = 0;
    uint8_t active = 0;
    Vec4 viewPoint{};

    static bool IsActive(const ControlledDevice* device) { return device->active != 0; }
    static Vec4 GetViewPoint(const ControlledDevice* device) { return device->viewPoint; }
};

namespace Entity {

// The object through which sight sees the entity: the entity itself here.
WorldEntity* GetVisibilityComponent(WorldEntity* entity);
ControlledDevice* AsControlledDevice(const WorldEntity* entity);
AwarenessObject* GetAwarenessObject(const WorldEntity* entity);
bool IsConcealed(const WorldEntity* entity);
// The actor's aim, targeting and contact objects; null for an entity that holds none.
AimObject* GetAimObject(const WorldEntity* entity);
TargetingObject* GetTargetingObject(const WorldEntity* entity);
ContactRecord* GetContactRecord(const WorldEntity* entity);
// out := the handle of the entity linked to the actor (the empty handle for none).
EntityHandle* GetLinkedHandle(const WorldEntity* actor, EntityHandle* out);
// True when the actor holds `record` as its linked record.
bool TestLinkedRecord(const WorldEntity* actor, const void* record);
// The entity when others ride it, else null.
WorldEntity* AsMountedVehicle(WorldEntity* entity);
bool TestState(const WorldEntity* entity, uint8_t bit);
// out := the named point in world space; false when the entity and the defaults lack it.
bool GetNamedPoint(const WorldEntity* entity, uint64_t name, Vec4* out);
// Sets (or adds) a named point of the entity; false when its points are full.
bool SetNamedPoint(WorldEntity* entity, uint64_t name, const Vec4& offset);
// True for the player class: the player's character.
bool IsOfPlayerClass(const WorldEntity* entity);

}  // namespace Entity

// Named points every entity answers when it has none of its own under that name.
namespace DefaultNamedPoints {
void Set(uint64_t name, const Vec4& offset);
void Reset();
}  // namespace DefaultNamedPoints

// The perceivable entities of this frame, in world order, each placed where it stood when it
// was listed.
namespace SightTargetList {
constexpr uint32_t kCapacity = 1024;
// Every live entity whose sight flags carry the perceivable bit.
void Rebuild();
void Clear();
void Add(const EntityHandle& handle);
uint32_t Count();
const EntityHandle* Get();
// The list positions, ascending, of every target whose named points (and position) could lie
// within radius of point as they stood when listed, and of every device target (its view
// point may lie anywhere); at most capacity. A target further off is surely out of reach.
uint32_t QueryNear(const Vec4& point, float radius, uint32_t* out, uint32_t capacity);
}  // namespace SightTargetList

// Spheres inside which sight does not reach.
namespace SightZoneQuery {
constexpr uint32_t kCapacity = 32;
bool Add(const Vec4& sphere);
void Reset();
// True when the segment passes through a zone.
bool TestSegment(const Vec4& from, const Vec4& to);
bool TestPoint(const Vec4& point);
}  // namespace SightZoneQuery

// The device the player operates, or null.
ControlledDevice* GetPlayerDeviceObject();
void SetPlayerDeviceObject(ControlledDevice* device);

// The engine's difficulty state record: null when there is none.
const uint8_t* GetDifficultyState();
void SetDifficultyState(const uint8_t* state);
