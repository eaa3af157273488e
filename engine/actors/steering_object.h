#pragma once

// The steering object of an entity: small records by kind, each carrying one half-precision
// value. The tracker's batch steering reads kind 0xce (its sideways lean) and the placement
// override kind 0xcf (the request's value).

#include <cstdint>

struct SteeringRecord {
    uint32_t kind = 0;
    uint16_t value = 0;  // half precision
};

struct SteeringObject {
    static constexpr uint32_t kSteerRecordKind = 0xce;
    static constexpr uint32_t kOverrideRecordKind = 0xcf;
    static constexpr int32_t kCapacity = 8;

    SteeringRecord records[kCapacity];
    int32_t count = 0;

    // The first record of the kind, or null (null for a null object).
    static const SteeringRecord* FindRecord(const SteeringObject* object, uint32_t kind);
    // Adds a record; false when the object is full.
    static bool AddRecord(SteeringObject* object, uint32_t kind, uint16_t value);
};
