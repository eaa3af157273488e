#pragma once

// The world's blocked areas: spheres characters keep out of. The service answers whether a
// point lies in one; the level (or a test) fills it.

#include <cstdint>

#include "engine/world/transform.h"

struct AreaService {
    static constexpr int32_t kCapacity = 32;

    Vec4 centres[kCapacity] = {};
    float radii[kCapacity] = {};
    int32_t count = 0;
    // How fast a mover may go inside each area, as a share of its speed (1: unslowed).
    float speedFactors[kCapacity] = {};

    // Strictly inside one of the blocked areas.
    static bool Contains(const AreaService* service, const Vec4& point);
    // False when every place is taken.
    static bool AddBlockedArea(AreaService* service, const Vec4& centre, float radius);
    // The index of the first area holding the point (its border included), -1 for none.
    static int32_t FindAreaAt(const AreaService* service, const Vec4& point);
    // The smallest speed factor of the areas holding the point (border included); 1 in none.
    static float GetSpeedFactor(const AreaService* service, const Vec4& point);
    static void SetSpeedFactor(AreaService* service, int32_t area, float factor);
    static void Reset(AreaService* service) { service->count = 0; }
};

// The process-wide area service.
AreaService* GetAreaService();
