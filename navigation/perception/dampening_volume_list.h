#pragma once

// Volumes that shorten how far stimuli carry: spheres and named areas, each dampening the
// stimulus categories of its category set. Producers add volumes during the frame into the
// pending bank; once a frame the pending bank becomes the published one. Queries read both,
// so a volume counts from when it is added until the second frame step after.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct DampeningVolume {
    static constexpr int32_t kSphere = 1;
    static constexpr int32_t kArea = 2;
    // The category set of a key that is not registered.
    static constexpr uint64_t kDefaultCategoryKey = 0xb0328b41a2bcca3b;

    uint64_t categoryKey;
    uint64_t categoryMask;  // bit n: dampens category n
    int32_t kind;
    union {
        struct {
            float centre[4];
            float fullRadius;
            float fadeRadius;
        } sphere;
        struct {
            uint64_t areaKey;
            float fadeDistance;
        } area;
    };

    static void MakeSphere(DampeningVolume* volume, uint64_t categoryKey, const Vec4& centre,
                           float fullRadius, float fadeRadius);
    static void MakeArea(DampeningVolume* volume, uint64_t categoryKey, uint64_t areaKey, float fadeDistance);
    static void Copy(DampeningVolume* to, const DampeningVolume& from);
};

struct DampeningVolumeList {
    static constexpr uint32_t kBankCapacity = 32;

    RwLock lock;
    DampeningVolume pending[kBankCapacity];
    DampeningVolume published[kBankCapacity];
    uint32_t pendingCount;
    uint32_t publishedCount;

    static void Construct(DampeningVolumeList* list);
    // A full pending bank drops the volume.
    static void Add(DampeningVolumeList* list, const DampeningVolume& volume);
    // Once a frame; a paused frame (a zero time step) changes nothing.
    static void FrameStep(DampeningVolumeList* list);
    // The strongest attenuation in [0, 1] that a volume dampening the category gives at the point.
    static float Query(DampeningVolumeList* list, const Vec4& point, int32_t category);
};

DampeningVolumeList* GetDampeningVolumeList();
