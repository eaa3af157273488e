#pragma once

// An asynchronous probe of the surface under a point, in two halves: the current half holds
// the latest answer while the next probe is out, answered a frame later through the
// point-query service. A half keeps a valid byte, two condition bytes (a surface was hit, the
// answer came) and the result point (the surface point, or the probed point when none).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct SurfacePointQuery {
    struct Half {
        uint8_t valid = 0;
        uint8_t conditions[2] = {};
        Vec4 result;
        uint32_t groups = 0;  // the surface groups the probe out for this half hits
    };

    uint8_t selector = 0;
    Half halves[2];

    static void Construct(SurfacePointQuery* query);
    static void Destroy(SurfacePointQuery* query);
    static const Half& Current(const SurfacePointQuery* query) { return query->halves[query->selector]; }
    // An answer delivered since the last update becomes the current half; true when the current
    // half is valid.
    static bool Poll(SurfacePointQuery* query);
    // Sends the next probe of the surface under `point` for `owner` (the entity the query lies
    // in, which must stay live for the answer to land): it answers into the current half while
    // that holds nothing yet, else into the other. The call site names who asked; `flags` are
    // the surface groups hit. False when the service's queue is full.
    static bool Update(SurfacePointQuery* query, const WorldEntity* owner, const char* file, int32_t line,
                       const char* function, const Vec4& point, float radius, uint32_t flags);
};
