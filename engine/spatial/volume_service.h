#pragma once

// The engine's volume service: boxes of the level that expose what stands in them, each with
// an intensity, a point it acts from and the object it belongs to. The level and tests fill it.

#include <cstdint>
#include <mutex>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct ExposureVolume {
    Vec4 min;
    Vec4 max;
    float intensity;
    Vec4 point;
    const WorldEntity* source;  // null for a volume of the level itself
};

struct VolumeService {
    static constexpr int32_t kCapacity = 32;

    std::mutex lock;
    ExposureVolume volumes[kCapacity];
    int32_t count = 0;

    static VolumeService* Get();
    // False, nothing added, once the service is full.
    static bool Add(VolumeService* service, const ExposureVolume& volume);
    static void Clear(VolumeService* service);
    // True when the position lies in a volume (the first added that holds it), with its
    // intensity, point and source object for the outputs given.
    static bool QueryPoint(VolumeService* service, const Vec4& position, float* intensity, Vec4* point,
                           const WorldEntity** source, uint8_t flag);
};
