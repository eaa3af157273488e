#pragma once

// What every entity carries for sight to read: its sight and hidden flags, the state tests and
// values a sight profile is chosen by, its awareness object and device, and named points.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

struct ActorSightObjects;
struct AwarenessObject;
struct ControlledDevice;

struct SightNamedPoint {
    uint64_t name;
    Vec4 offset;  // in the entity's frame
};

struct SightState {
    static constexpr uint8_t kExcluded = 0x10;     // sightFlags: sight never lists the entity
    static constexpr uint8_t kPerceivable = 0x20;  // sightFlags: sight lists the entity
    static constexpr uint8_t kHidden = 0x02;       // hiddenFlags
    static constexpr int32_t kPointCapacity = 4;
    // Bits of stateTests: test A is bit 0 ... test F bit 5.
    static constexpr uint8_t kStateA = 0x01;
    static constexpr uint8_t kStateB = 0x02;
    static constexpr uint8_t kStateC = 0x04;
    static constexpr uint8_t kStateD = 0x08;
    static constexpr uint8_t kStateE = 0x10;
    static constexpr uint8_t kStateF = 0x20;

    uint8_t sightFlags = kPerceivable;
    uint8_t hiddenFlags = 0;
    uint8_t concealed = 0;
    uint8_t stateTests = 0;
    int32_t stateLevel = 0;
    int32_t columnValue = 0;
    GameTime stateStamp = kNeverTime;
    AwarenessObject* awareness = nullptr;
    ControlledDevice* device = nullptr;
    ActorSightObjects* actorObjects = nullptr;
    int32_t pointCount = 0;
    SightNamedPoint points[kPointCapacity] = {};
};
