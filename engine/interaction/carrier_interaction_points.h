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
    // What the point gives the rider's controller link as it begins.
    int32_t controllerValue = 0;
    // The rotation the owner's travel turned it by, the last one applied.
    Vec4 appliedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t rotations = 0;
    virtual void ApplyRotation(const Vec4& rotation) {
        appliedRotation = rotation;
        ++rotations;
    }
    // A deferred point waits in its owner's pending block; committed, it becomes the active one.
    uint32_t deferrals = 0;
    uint32_t commits = 0;
    virtual void Defer() { ++deferrals; }
    virtual void CommitDeferred() { ++commits; }
    // The owner's refresh with its rider's query records, and the pass after it.
    uint32_t ownerUpdates = 0;
    int32_t lastRecordCount = 0;
    uint8_t updatedAsActive = 0;
    uint32_t postUpdates = 0;
    virtual void UpdateForOwner(const WorldEntity* owner, const Vec4& ownerPosition, const Vec4& direction,
                                float scale, int32_t recordCount, bool isActive) {
        (void)owner, (void)ownerPosition, (void)direction, (void)scale;
        lastRecordCount = recordCount;
        updatedAsActive = isActive ? 1 : 0;
        ++ownerUpdates;
    }
    virtual void PostUpdate() { ++postUpdates; }
    // The value it blends an owner's speed toward.
    float blendValue = 0.0f;
    virtual float BlendValue(float x) const { return blendValue > 0.0f ? blendValue : x; }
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
