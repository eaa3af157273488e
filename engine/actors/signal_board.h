#pragma once

// The signal board: world signals that characters post during the frame for the perception
// of others. A signal stands until the board is cleared once a frame, after the world update
// has read it; a full board drops what is posted.

#include <cstdint>

#include "engine/data/named_ref.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct WorldSignalRecord {
    Vec4 position;
    uint64_t word;
    int32_t kind;
    float range;
    float second;
    float third;
    float strength;
    float fourth;
    NamedRef refs[2];
    uint64_t type;
    uint16_t flagWord;
};

namespace SignalBoard {

constexpr int32_t kCapacity = 512;

// False, keeping nothing, when the board is full.
bool Post(const WorldSignalRecord& record, const EntityHandle& emitter);
int32_t Count();
// Signal `index` in posting order and its emitter; false past the count.
bool Get(int32_t index, WorldSignalRecord* out, EntityHandle* emitter);
void Clear();

}  // namespace SignalBoard

struct Curve;

// A character's signal settings as the engine lays them out, found by key in the name
// registry: the pulse's distance limit and rates by session mode, the emitting point's
// parameter key, the ranges, curves and the random signal's interval {minimum, maximum}.
struct SignalSettingsRecord {
    float distanceLimit;
    float pulseRates[3];  // session modes 0 to 2, mode 3, mode 4
    uint64_t pointKey;
    float range;
    const Curve* pulseCurve;
    const Curve* randomRangeCurve;
    float randomRanges[3];
    const float* randomInterval;
    float pointRange;
    float pointStrength;
};
