#pragma once

// The line-of-sight rays a character issues each frame toward the candidates it picks: the
// per-target ray sets, the target points and where the rays start.

#include <cstdint>

#include "engine/world/entity.h"

// Named points of a target body and its sockets.
constexpr uint64_t kMainBodyPoint = 0x51135e2ed62c85c3;
constexpr uint64_t kSecondBodyPoint = 0xaa3fb72a47b9dc8b;
constexpr uint64_t kPlayerAltPoint = 0x97b3041cb4266e02;
constexpr uint64_t kSocketPointA = 0xe5986422566daccf;
constexpr uint64_t kSocketPointB = 0x6f90ea24cba33952;

constexpr float kSightRayRadius = 0.07f;
// The sphere radius of a sight point test.
constexpr float kSightTestRadius = 0.1f;
constexpr uint32_t kMaxSightChecksPerFrame = 5;

struct SightRay {
    static constexpr uint8_t kSphereCast = 0x01;
    static constexpr uint8_t kDirect = 0x02;

    Vec4 start;
    float radius;
    uint8_t flags;  // bit 0 sphere cast, bit 1 direct, bits 2-4 start kind, bits 5-7 point index

    static void Construct(SightRay* ray);
    uint8_t PointIndex() const { return static_cast<uint8_t>(flags >> 5); }
};

struct SightRaySet {
    static constexpr uint8_t kCapacity = 6;
    static constexpr uint8_t kModeMask = 0x03;

    SightRay rays[kCapacity];
    uint8_t control;  // bits 0-1 mode, bits 2-6 count, bit 7 kept
    uint8_t pointMask;
    Vec4 points[4];
    Vec4 altPoints[4];

    uint8_t Mode() const { return control & kModeMask; }
    uint8_t Count() const { return static_cast<uint8_t>((control >> 2) & 0x1f); }
    void SetMode(uint8_t mode) {
        control = static_cast<uint8_t>((control & ~kModeMask) | (mode & kModeMask));
    }
    void SetCount(uint8_t count) { control = static_cast<uint8_t>((control & 0x83) | ((count & 0x1f) << 2)); }
    // The rays this set issues: the rays, an alternate ray after each in modes 1 and 2, and two
    // height rays in mode 2.
    uint32_t RaysNeeded() const;

    static bool AddRay(SightRaySet* set, const SightRay& ray);
    static void Assign(SightRaySet* set, const SightRaySet* other) { *set = *other; }
};

struct SightQueryRecord {
    EntityHandle target;
    uint16_t group;  // the batch index of the first ray; 0xffff: none
    SightRaySet set;

    static void Construct(SightQueryRecord* record);
};

// The developer setting of sight checks per frame (1 to 32).
extern int32_t SightChecksPerFrame;
uint32_t GetSightChecksPerFrame();
// The engine's issue value and the least of it at which sight issues rays.
extern int32_t SightIssueValue;
constexpr int32_t kSightIssueThreshold = 0;

// The farthest a target point lies from the target's named points: a recent or alert target
// lifts its body point by up to this much.
constexpr float kBodyPointLift = 1.2f;
// out := the target point of the kind (0 to 3); false when the target has none.
bool GetTargetPoint(WorldEntity* target, const WorldEntity* observer, Vec4* out, int32_t kind,
                    bool alternate);
