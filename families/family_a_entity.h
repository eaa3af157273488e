#pragma once

// The family-A entity class as the event service reads it: its class bit, its flag bytes
// (bit 6 of flagsB keeps it out of events, bit 3 is its state) and its data component.

#include <cstdint>

#include "engine/world/entity.h"

class alignas(32) FamilyAEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0xddf143a527f8853e;
    static constexpr uint8_t kEventsBlocked = 0x40;  // flagsB
    static constexpr uint8_t kStateBit = 0x08;       // flagsB

    static ClassDescriptor descriptor;

    FamilyAEntity();

    // The entity when its type record has the family-A class bit, else null (null for null).
    static FamilyAEntity* Cast(WorldEntity* entity);
    static FamilyAEntity* CastAny(void* entity);
    // Bit 3 of the state flag byte, 0 or 1.
    static int32_t GetStateBit3(const FamilyAEntity* entity);

    uint8_t flagsA = 0x20;
    uint8_t flagsB = 0;  // the state flag byte
    uint8_t flagsC = 0;
    uint8_t flagsD = 0x01;
    uint8_t flagsE = 0;
    void* familyComponent = nullptr;  // the family's data component
};
