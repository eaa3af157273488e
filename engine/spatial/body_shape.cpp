/*
 * Keeps a body's parts as segments in a fixed array and finds those near a sphere by the closest
 * point on each segment. The query hands out pointers into the shape's own array, so they are good
 * only while the shape stays in place and its parts are unchanged.
 */
#include "engine/spatial/body_shape.h"

#include <algorithm>

bool BodyShape::AddPart(BodyShape* shape, const Vec4& start, const Vec4& end, uint64_t name) {
    if (shape->count < 0 || shape->count >= kCapacity) return false;
    shape->parts[shape->count++] = BodyPart{start, end, name};
    return true;
}

int32_t BodyShape::CollectPartsInSphere(const BodyShape* shape, const QuerySphere& sphere, int32_t /*mode*/,
                                        float margin, const BodyPart** out, int32_t capacity) {
    if (shape == nullptr || out == nullptr) return 0;
    const float reach = sphere.radius + margin;
    int32_t written = 0;
    for (int32_t i = 0; i < shape->count && written < capacity; ++i) {
        const BodyPart& part = shape->parts[i];
        const Vec4 segment = part.end - part.start;
        const float lengthSquared = Dot3(segment, segment);
        // A part whose ends coincide has no length to divide by, so t stays 0 and it is tested as
        // a point.
        const float t =
            lengthSquared > 0.0f
                ? std::clamp(Dot3(sphere.centre - part.start, segment) / lengthSquared, 0.0f, 1.0f)
                : 0.0f;
        if (DistanceSquared3(part.start + segment * t, sphere.centre) <= reach * reach)
            out[written++] = &part;
    }
    return written;
}
