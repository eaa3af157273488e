#pragma once

// The use point of a swing door: through it characters ask whether they may use the door,
// begin to use it and learn where to stand and how to hold it.

#include <cstdint>

#include "engine/interaction/use_point.h"

class SwingDoorEntity;

class DoorUsePoint : public UsePoint {
public:
    static constexpr float kSmallAngle = 0.05f;
    static constexpr float kPlaneReach = 1.0f;
    // Secondary actors use a door only with one of these tags (the third while service 0's
    // state value is set).
    static constexpr uint64_t kDoorUserTag = 0xb928688adfbb60c5;
    static constexpr uint64_t kSecondDoorUserTag = 0x379c18aec5654894;
    static constexpr uint64_t kStateDoorUserTag = 0x275edb7727b759d4;

    int32_t CanUseNow(WorldEntity* user) override;
    void Begin(WorldEntity* user, uint64_t a) override;
    bool CanUse(WorldEntity* user, uint64_t a, uint64_t b) override;
    // The base evaluation, then code 0 when the door vetoes the user, else 2.
    void Evaluate(UseEvaluation* out, WorldEntity* user, uint64_t a) override;
    Transform* GetUseTransform(Transform* out, WorldEntity* user) override;
    Vec4* GetUsePosition(Vec4* out, const Vec4& fallback) override;
    Transform* GetUsePose(Transform* out, uint64_t a, uint64_t b) override;

    // The door the point's handle resolves to (touched), or null.
    SwingDoorEntity* Door() const;
};
