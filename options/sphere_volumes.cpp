#include "options/sphere_volumes.h"

bool SphereVolumeOwner::Add(SphereVolumeOwner* owner, const Vec4& sphere) {
    if (owner->count >= kCapacity) return false;
    owner->spheres[owner->count++] = sphere;
    return true;
}

SphereVolumeOwner* GetGlobalVolumeOwner() {
    static SphereVolumeOwner owner{};
    return &owner;
}

bool FindNearestVolume(const SphereVolumeOwner* owner, const Vec4& point, const Vec4* excluded, Vec4* out) {
    const Vec4* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < owner->count; ++i) {
        const Vec4& sphere = owner->spheres[i];
        if (&sphere == excluded) continue;
        const float squared = DistanceSquared3(sphere, point);
        if (nearest != nullptr && squared >= best) continue;
        nearest = &sphere;
        best = squared;
    }
    if (nearest == nullptr) return false;
    if (out != nullptr) *out = *nearest;
    return best <= nearest->w * nearest->w;
}
