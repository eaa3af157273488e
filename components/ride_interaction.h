#pragma once

// The ride interaction companion of a rider's ride component: it turns the use of a
// carrier's interactive object (kind 7) into a seat request to that carrier.

#include <cstdint>

#include "components/ready_component.h"
#include "engine/world/entity.h"

// What a carrier's interactive object of kind 7 tells its users: the carrier, the seat request
// kind, the side it stands on, and the keys and point of its use.
struct CarrierInteractive {
    static constexpr int32_t kRideKind = 7;
    int32_t kind = kRideKind;
    uint32_t id = 0;
    EntityHandle carrier;
    int32_t requestKind = 0;
    uint8_t rightSide = 0;
    uint64_t key = 0;
    uint64_t secondKey = 0;
    Vec4 usePoint{};
};

// The request a described use fills in.
struct RideUseRequest {
    uint64_t key;
    Transform stand;
    uint8_t flags[3];
    uint16_t flagWord;
    uint32_t objectId;
    uint64_t secondKey;
};

class RideInteraction : public CharacterComponent {
public:
    void Attach(WorldEntity* owner, int32_t /*argument*/) { this->owner = owner; }
    // Takes a free seat of the object's carrier; nothing for another kind or a full carrier.
    void OnUse(const CarrierInteractive* interactive);
    bool DescribeUse(const CarrierInteractive* interactive, RideUseRequest* out) const;
    bool DescribeApproach(const Vec4& target, Transform* out) const;

    WorldEntity* owner = nullptr;
    uint32_t lastObjectId = 0;
};
