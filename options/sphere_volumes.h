#pragma once

// Sphere volumes of the world kept by an owner (the global owner holds the level's): the nearest
// one to a point, and whether it holds the point.

#include <cstdint>

#include "engine/world/transform.h"

struct SphereVolumeOwner {
    static constexpr int32_t kCapacity = 32;

    Vec4 spheres[kCapacity];  // centre x, y, z and radius
    int32_t count;

    static bool Add(SphereVolumeOwner* owner, const Vec4& sphere);
};

SphereVolumeOwner* GetGlobalVolumeOwner();

// The nearest of the owner's spheres by squared centre distance (skipping `excluded`, which may
// be null); true when that sphere contains the point. The sphere goes to *out when asked.
bool FindNearestVolume(const SphereVolumeOwner* owner, const Vec4& point, const Vec4* excluded, Vec4* out);
