#pragma once

// The engine's rate source of an entity: a play-rate factor the engine keeps for it (slowed
// time, a cut-scene's pace), and the target a character writes its play rate into.

#include <cstdint>

class WorldEntity;

class RateSource {
public:
    virtual ~RateSource() = default;
    virtual float GetRate() const { return rate; }
    // The engine's two-argument query of the source; the rate for (0, 0).
    virtual float Query(int32_t a, int32_t b) const { return a == 0 && b == 0 ? rate : 0.0f; }

    float rate = 1.0f;
};

// Whatever keeps a play rate for a character besides its pose record.
struct RateTarget {
    float rate = 1.0f;
};

// The entity's rate source, or null; the engine does not own it.
RateSource* GetRateSource(const WorldEntity* entity);
void SetRateSource(const WorldEntity* entity, RateSource* source);
