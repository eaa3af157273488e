#pragma once

// An entity of the class the game names as the engine's controlled objects: it rides in front
// of the carrier its data names, asking to be seated there (a posted message, once a frame)
// until it is (once let go, it stays off), and offers that carrier its controller link with a spatial query
// of one segment, where it stands along its forward. Its logic component does its frame work.

#include <cstdint>

#include "engine/players/controller_link.h"
#include "engine/world/keyed_values.h"
#include "entities/base/entity_base.h"

class ControlledRider : public PropEntity {
public:
    static constexpr uint64_t kTypeHash = 0x6bd0c1f3a8e2457d;
    static ClassDescriptor descriptor;
    // The spawn property naming the carrier (its data id), and the message a carrier seats a
    // front rider by (its first argument the rider's id).
    static constexpr uint64_t kCarrierIdKey = 0x9c51e2a4d8f07b36;
    static constexpr uint64_t kSeatFrontMessage = 0x72f35b732ceae2e2;
    // What a carrier sets in a seated rider's keyed values.
    static constexpr uint64_t kSeatedKey = 0x63bccb7aa2b99bf8;
    static constexpr float kSegmentLength = 1.0f;
    static constexpr float kQueryValue = 1.0f;

    ControlledRider();
    ~ControlledRider() override;
    static ControlledRider* Cast(WorldEntity* entity);

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    // Its frame work: its query segment follows it, and until its carrier has seated it, it
    // asks to be seated.
    void Step();
    void Remove() override;
    LogicComponent* CreateLogicComponent(void* argument) override;
    void* StaticLookup(void* argument) override;

    uint64_t carrierId = 0;
    ControllerLink link;
    EntityKeyedValues values{};
    uint32_t seatRequests = 0;
    uint8_t seated = 0;  // it was seated once
};

struct ControlledRiderCounts {
    int32_t spawned, seated, seatRequests, queryRefreshes;
};
ControlledRiderCounts GetControlledRiderCounts();
void ResetControlledRiderCounts();
