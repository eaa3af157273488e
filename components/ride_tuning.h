#pragma once

// The ride tuning record: a data record filed under group 0xef45bb9e0b25c8e5 and read by
// the ride component through a named reference, with its hand-contact sets and action entries.

#include <cstdint>

struct HandContactSet {
    struct Limb {
        int32_t kind;  // 1: hold the carrier; else hold the rider in seat 0
        uint64_t value;
        float blendIn;
        float blendOut;
    };
    uint64_t poseKey;
    float blendOn;
    float blendOff;
    Limb limbs[2];
    int32_t limbCount;
};

struct RideActionEntry {
    uint64_t actionKey;
    float mountBlend;
    float rideBlend;
    float threshold;
    const void* curve;
};

struct RideSeatKey {
    uint64_t key;
    uint64_t actionKey;
};

struct RideTuning {
    static constexpr uint64_t kGroup = 0xef45bb9e0b25c8e5;

    float seatBlendSeat0;
    float seatValueSeat0;
    float seatBlendSeat1;
    float seatValueSeat1;
    float layerValue;
    float unused;
    float alertDuration;  // seconds
    float idleValueSeat1;
    const RideSeatKey* seatZeroKeys;
    int32_t seatZeroKeyCount;
    const HandContactSet* contactSet;
    const HandContactSet* contactSetAlt;
    float reachAngle;  // degrees
    float switchThreshold;
    float switchBlend;
    uint8_t switchLayer;
    const void* curveSeat1;
    const void* curveSeat0;
    float followWeight;
    const RideActionEntry* actionEntries;
    int32_t actionEntryCount;
};
