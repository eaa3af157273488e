#pragma once

// Volumes of the level that carry a small property set: boxes with boolean properties by key.
// A query at a point visits each volume that holds it.

#include <cstdint>

#include "engine/world/transform.h"

struct PropertyVolume {
    static constexpr int32_t kPropertyCapacity = 4;
    Vec4 minimum{};
    Vec4 maximum{};
    uint64_t keys[kPropertyCapacity] = {};
    uint8_t values[kPropertyCapacity] = {};
    int32_t propertyCount = 0;

    // The boolean filed under the key, or the fallback.
    static bool GetBool(const PropertyVolume* volume, uint64_t key, bool fallback);
};

namespace PropertyVolumes {

constexpr int32_t kCapacity = 32;

// False when the table is full.
bool Add(const PropertyVolume& volume);
// Answers true to stop the visit.
using Visitor = bool (*)(void* context, const PropertyVolume* volume);
// Visits the volumes whose box holds the point, in the order added, until the visitor answers
// true; true when it did.
bool VisitAt(const Vec4& point, Visitor visit, void* context);
int32_t Count();
void Reset();

}  // namespace PropertyVolumes
