#pragma once

// The controller link of an entity the engine controls (a player, or a controlled object
// riding a carrier): the carrier it rides now and whether that ride is active, the kind of
// control it is in and the entity it steers, its two state answers, the events it was told,
// and the spatial query it offers its carrier. The entity does not own it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ControllerLink {
    static constexpr int32_t kQueryCapacity = 32;
    // One answer of the link's spatial query: a segment from its position to its end.
    struct QueryRecord {
        Vec4 position;
        Vec4 end;
    };

    EntityHandle carrier;   // the carrier it rides now
    uint8_t active = 0;     // its ride is active
    uint64_t kind = 0;      // the kind of control it is in
    EntityHandle steering;  // the entity it steers
    uint8_t stateA = 0;
    uint8_t stateB = 0;
    // Told events: the last one and how many.
    uint64_t lastEvent = 0;
    uint32_t events = 0;
    // What interaction points gave it, and with which second value.
    int32_t controllerValue = 0;
    int32_t controllerValueB = 0;
    uint32_t controllerValues = 0;
    // Its spatial query: offered when set, answering the records it holds.
    uint8_t offersQuery = 0;
    float queryValue = 0.0f;
    QueryRecord records[kQueryCapacity] = {};
    int32_t recordCount = 0;

    static bool IsRidingActive(const ControllerLink* link, const WorldEntity* carrier) {
        return link != nullptr && link->active != 0 && link->carrier.Resolve() == carrier &&
               carrier != nullptr;
    }
    static void Tell(ControllerLink* link, uint64_t event) {
        link->lastEvent = event;
        ++link->events;
    }
    static void GiveControllerValue(ControllerLink* link, int32_t value, int32_t second) {
        link->controllerValue = value;
        link->controllerValueB = second;
        ++link->controllerValues;
    }
    // Copies up to `capacity` records with the mask into out; the count copied (0 without a
    // query).
    static int32_t Query(const ControllerLink* link, QueryRecord* out, int32_t capacity, uint64_t mask,
                         float radius);
};

namespace ControllerLinks {
// The link of the entity, or null.
ControllerLink* Get(const WorldEntity* entity);
// Null removes the entity's link.
void Set(const WorldEntity* entity, ControllerLink* link);
void Reset();
}  // namespace ControllerLinks

// The entity the player interacts with now, with the type of its interaction record; empty
// while there is none.
namespace InteractionFocus {
WorldEntity* Get(uint64_t* recordType);
void Set(const WorldEntity* entity, uint64_t recordType);
}  // namespace InteractionFocus

// The engine's global movement-override record: 64 bits scripts and the engine set.
namespace MovementOverride {
bool TestBit(int32_t bit);
void SetBits(uint64_t bits);
}  // namespace MovementOverride
