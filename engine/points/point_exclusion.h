#pragma once

// The point-exclusion set: volumes (spheres) of the world where recorded positions no longer
// count, such as a closed door's far side. Gameplay asks whether a position lies in one.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct PointExclusionSet {
    static constexpr int32_t kCapacity = 16;

    RwLock lock;
    Vec4 centres[kCapacity];
    float radii[kCapacity];
    int32_t count = 0;
};

namespace PointExclusion {

// The world's one set.
PointExclusionSet* GetSet();
int32_t Count(PointExclusionSet* set);
// Adds a sphere; false when the set is full.
bool Add(PointExclusionSet* set, const Vec4& centre, float radius);
void Clear(PointExclusionSet* set);
// True when the position lies within a volume widened by `margin`. `mode` names a kind of
// volume; the set holds one kind, so every mode tests them all.
bool Contains(PointExclusionSet* set, const Vec4& position, int32_t mode, float margin);

}  // namespace PointExclusion
