#pragma once

// Batched sphere casts over the spatial scene. A batch is set up over the caller's probe
// records and submitted; submission returns at once and the query reports busy until the
// batch is collected (which completes the casts and fills each probe's result part) or
// reset. SphereCastBatch casts at once for callers that cannot wait a frame.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// One sphere cast: its input part (start, segment from start to end, radius) and its result
// part, which a cast fills (hitFraction below 0 when nothing was hit).
struct CameraProbe {
    Vec4 start;
    Vec4 segment;
    float radius;
    Vec4 hitNormal;
    Vec4 hitPoint;
    float hitValue;
    EntityHandle hitEntity;
    float hitFraction;
    uint64_t resultWords[2];
    uint32_t resultCounts[2];

    // The result part as a fresh record holds it: zero vectors, -1.0, no entity, no hit.
    static void InitResult(CameraProbe* probe);
};

// Which shapes a cast may hit: shapes whose filter word shares a bit with the low word of
// `mask`; `excluded` is never reported.
struct QueryExclusions {
    uint64_t mask;
    uint64_t flags;
    uint64_t words[2];
    const WorldEntity* excluded;

    static void Init(QueryExclusions* filter, uint64_t mask, uint64_t flags);
    static void Release(QueryExclusions* filter);
};

struct ShapeQuery {
    // Set in `flags` while the query holds a set-up or submitted batch.
    static constexpr uint32_t kHoldsBatch = 0x80000;
    enum class Status : uint8_t { Idle, Busy };

    uint32_t flags;
    Status status;
    uint16_t castFlags;
    uint32_t count;
    CameraProbe* probes;
    QueryExclusions filter;
    int32_t config[4];

    static void Init(ShapeQuery* query);
    // Re-arms the query with its configuration words; a held batch is dropped.
    static void Configure(ShapeQuery* query, int32_t a, int32_t b, int32_t c, int32_t d);
    static void SetupSphereBatch(ShapeQuery* query, CameraProbe* probes, uint32_t count, int32_t kind,
                                 uint16_t castFlags, int32_t group);
    // Keeps the filter and marks the batch busy; returns at once.
    static void SubmitSphereBatch(ShapeQuery* query, CameraProbe* probes, const QueryExclusions* filter,
                                  uint32_t count);
    // Completes the batch's casts into `probes` (count at most the batch's) and idles the query.
    static void CollectSphereBatch(ShapeQuery* query, CameraProbe* probes, const QueryExclusions* filter,
                                   uint32_t count);
    static bool HoldsBatch(const ShapeQuery* query) { return (query->flags & kHoldsBatch) != 0; }
    static bool IsBusy(const ShapeQuery* query) { return query->status == Status::Busy; }
    static void Reset(ShapeQuery* query);
    static void Destroy(ShapeQuery* query);
};

// Casts `count` probes at once through the filter.
void SphereCastBatch(CameraProbe* probes, const QueryExclusions* filter, uint32_t count);

// The place a query was last submitted or collected from, for the engine's query listing.
struct QueryMarkerRecord {
    const char* file;
    int32_t line;
    const char* function;
};
void QueryMarker(const char* file, int32_t line, const char* function);
QueryMarkerRecord GetLastQueryMarker();
