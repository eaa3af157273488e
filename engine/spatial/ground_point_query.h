#pragma once

// A point query that lives in static memory (no owning entity): the surface under a point,
// answered from the spatial scene as it stood at the update and readable once the query batch
// has flipped. Double-buffered: a selector names the current half; each half keeps a valid
// byte, two condition bytes (a surface was hit, the answer came) and the result point (the
// surface point, or the asked point when none).

#include <cstdint>

#include "engine/world/transform.h"

struct GroundPointQuery {
    struct Half {
        uint8_t valid = 0;
        uint8_t conditions[2] = {};
        Vec4 result;
    };

    uint8_t selector = 0;
    Half halves[2];
    uint8_t pending = 0;  // an answer waits in the other half
    uint64_t batch = 0;   // the batch it was asked in

    static void Construct(GroundPointQuery* query);
    static void Destroy(GroundPointQuery* query);
    // Forgets both halves and the answer in flight.
    static void Reset(GroundPointQuery* query);
    static const Half& Current(const GroundPointQuery* query) { return query->halves[query->selector]; }
    // An answer whose batch has flipped becomes the current half, then the next question is
    // asked: the surface within `radius` of the point among the shapes sharing `flags`.
    static void Update(GroundPointQuery* query, const char* file, int32_t line, const char* function,
                       const Vec4& point, float radius, uint32_t flags);
};
