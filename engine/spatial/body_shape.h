#pragma once

// A body's shape as parts with segments (limbs and trunk between two world points): the aim
// solver builds candidate points along the parts near a point.

#include <cstdint>

#include "engine/spatial/spatial_index.h"
#include "engine/world/transform.h"

struct BodyPart {
    Vec4 start;
    Vec4 end;
    uint64_t name;

    static Vec4 GetStart(const BodyPart* part) { return part->start; }
    static Vec4 GetEnd(const BodyPart* part) { return part->end; }
};

struct BodyShape {
    static constexpr int32_t kCapacity = 32;

    BodyPart parts[kCapacity];
    int32_t count;

    // False when the shape is full.
    static bool AddPart(BodyShape* shape, const Vec4& start, const Vec4& end, uint64_t name);
    // Up to capacity parts whose segment comes within the sphere's radius plus `margin`, in the
    // shape's part order; `mode` 0 asks every part (other modes are the engine's and ask the
    // same here). Returns how many were written.
    static int32_t CollectPartsInSphere(const BodyShape* shape, const QuerySphere& sphere, int32_t mode,
                                        float margin, const BodyPart** out, int32_t capacity);
};
