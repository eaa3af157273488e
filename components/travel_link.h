#pragma once

// The link the travel component attaches to its support object: the locomotion reads through
// it where the travelling owner faces and heads, how fast to go, and the motion target of a
// travel under way; the travel writes the owner's position and the progress into it.

#include <cstdint>

#include "engine/navigation/locomotion_link.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CharacterComponent18;

class alignas(32) TravelLink : public LocomotionLink {
public:
    static constexpr uint64_t kTypeHash = 0x26b0530020b22c08;
    static constexpr uint64_t kRequestKind = 0x72657b1f6e5accf5;
    static constexpr uint64_t kDefaultLocomotionKey = 0xd7b0aaecb7fb497;
    static ClassDescriptor descriptor;

    // (ignored, place): builds in place, or allocates 32-byte aligned cleared memory; null when
    // allocation fails.
    static void* Create(void* ignored, void* place);

    static CharacterComponent18* GetTravelComponent(const TravelLink* link);
    static float GetProgress(const TravelLink* link) { return link != nullptr ? link->progress : 0.0f; }
    static bool IsProgressZero(const TravelLink* link) { return GetProgress(link) == 0.0f; }
    // The progress the sample reports (its distance over its length), never lowered.
    static float UpdateProgress(TravelLink* link, const LinkSample& sample);
    static void FillLocomotion(const TravelLink* link, LocomotionRequest* out);
    // Never below kMinSupportSpeed.
    static float ComputeSpeed(const TravelLink* link);
    static void ProvideMotionTarget(LocomotionMoveTarget* out, WorldEntity* entity, float recordSpeed);

    void Attach(WorldEntity* entity) override { owner = entity; }
    void FillRequest(LocomotionRequest* out) const override { FillLocomotion(this, out); }
    void MoveTargetFor(LocomotionMoveTarget* out, WorldEntity* agent, float recordValue) const override {
        ProvideMotionTarget(out, agent, recordValue);
    }
    void StartTargetFor(LocomotionStartTarget* /*out*/, WorldEntity* /*owner*/,
                        const LocomotionStartRecord* /*record*/, float /*frameSpeed*/) const override {}
    bool TakesTarget(float /*recordValue*/, bool /*flag*/, const Vec4& /*point*/) const override {
        return true;
    }
    void TakeSample(const LinkSample& sample) override { UpdateProgress(this, sample); }
    float SpeedScale() const override { return ComputeSpeed(this); }
    float CornerSpeed(float speed, const LocomotionSpeedQuery& /*query*/) const override { return speed; }

    WorldEntity* owner = nullptr;
    Vec4 position;
    float progress = 0.0f;
};

namespace TravelLinkTuning {
constexpr float kMinSupportSpeed = 0.1f;
constexpr float kTargetRadiusScale = 0.5f;
constexpr float kMaxHeightDifference = 1.0f;
}  // namespace TravelLinkTuning
