#pragma once

// The interaction points a carrier's component engages, in eight kinds (0 to 7): each has a
// priority (lower wins), a place and reach, the marks of its clip's phase, and answers whether
// an owner at a position may use it now (2), later (1) or not at all (0).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CarrierInteractionPoint {
public:
    static constexpr int32_t kNotUsable = 0;
    static constexpr int32_t kWaiting = 1;
    static constexpr int32_t kStartable = 2;
    virtual ~CarrierInteractionPoint() = default;
    // Within reach: startable when it lies ahead along the direction, waiting when behind;
    // out of reach, not usable. *distance := the distance from the position.
    virtual int32_t Evaluate(const WorldEntity* owner, const Vec4& position, const Vec4& direction,
                             float scale, float* distance);
    // Begun by an owner, its clip runs from phase 0; ended, it is finished.
    virtual void Begin(const WorldEntity* owner);
    virtual void End() { finished = 1; }
    virtual bool IsFinished() const { return finished != 0; }
    virtual bool WantsToContinue() const { return wantsToContinue != 0; }
    virtual bool NeedsDeferral() const { return deferral != 0; }
    virtual void Reset();
    // The clip's phase moves on by the step while the point is begun and not finished.
    static void Advance(CarrierInteractionPoint* point, float step);

    int32_t kind = 0;
    int32_t priority = 0;
    uint8_t enabled = 1;
    uint8_t finished = 0;
    uint8_t wantsToContinue = 0;
    uint8_t deferral = 0;
    Vec4 position{};
    float reach = 2.0f;
    float earlyMark = 0.2f;
    float midMark = 0.5f;
    float endMark = 0.9f;
    float phase = 0.0f;
    EntityHandle user;
    uint32_t begun = 0;
};

// The points of one owner by kind.
struct CarrierInteractionPointSet {
    static constexpr int32_t kKindCount = 8;
    static constexpr int32_t kCapacity = 16;
    CarrierInteractionPoint* points[kKindCount][kCapacity] = {};
    int32_t counts[kKindCount] = {};
    // False for a kind outside 0 to 7 or a full kind.
    static bool Add(CarrierInteractionPointSet* set, CarrierInteractionPoint* point);
    static void Clear(CarrierInteractionPointSet* set);
};
