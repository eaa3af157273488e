#pragma once

// The provider of a carrier's side points: whoever asks for a point to board from goes through
// its use test first, and is sent to the side of the carrier nearer the player (or the point it
// gave), smoothed from frame to frame.

#include <cstdint>

#include "engine/points/point_provider.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class CarrierSidePointProvider : public PointProvider {
public:
    CarrierSidePointProvider() = default;
    explicit CarrierSidePointProvider(const EntityHandle& ownerHandle) : PointProvider(ownerHandle) {}

    // Whether the entity behind the request may board the owning carrier now.
    static bool CanUse(const CarrierSidePointProvider* provider, const EntityHandle& request);
    // The point-adjust callback: the carrier's transform at the side point nearer the target
    // (the player's place, else the fallback); the choice is kept in the carrier's provider.
    static Transform* ChooseSidePoint(Transform* out, PointProvider* provider, const EntityHandle& target,
                                      const Vec4& fallback);
    // The base's point for the position and direction, smoothed by a critically damped spring
    // while the provider was stepped in the previous frame and kept its side.
    static Transform* ComputePoint(CarrierSidePointProvider* provider, Transform* out, const Vec4& position,
                                   const Vec4& direction);
    // The base's restart, then the spring starts afresh on the first side.
    void Restart(SpawnResult* out, int32_t a, int32_t b, int32_t c) override;

    // Beside the carrier: the first side to its right, the second to its left.
    static constexpr Vec4 kSideOffsets[2] = {{1.2f, 0.0f, 0.0f, 0.0f}, {-1.2f, 0.0f, 0.0f, 0.0f}};
    uint8_t sideChoice = 0;  // 1: the first side was chosen last, 0: the second
    uint8_t lastSide = 0;
    int64_t lastFrame = -1000;
    Vec4 smoothVelocity{};
    Vec4 smoothedPoint{};
};
