/*
 * Casts spheres through the spatial scene, either at once with SphereCastBatch or in two steps
 * through a ShapeQuery. Submission only records the probe array, the count and a copy of the
 * filter. The casts run on the calling thread when the batch is collected, so they see the scene
 * as it stands then. The probes belong to the caller and are filled in place, so they must outlive
 * the batch.
 */
#include "engine/spatial/shape_query.h"

#include "engine/spatial/spatial.h"

namespace {

// One per thread, so it needs no lock, and a reader sees only markers set on its own thread.
thread_local QueryMarkerRecord g_lastMarker{};

void CastOne(CameraProbe* probe, const QueryExclusions* filter) {
    CameraProbe::InitResult(probe);
    // Only the low 32 bits of the mask reach the scene: 0x100000002 casts with 2.
    const uint32_t word = filter != nullptr ? static_cast<uint32_t>(filter->mask) : 0xffffffffu;
    SphereHit hit{};
    if (!SpatialScene::CastSphere(probe->start, probe->start + probe->segment, probe->radius, word, &hit))
        return;
    // The exclusion is tested after the cast, so a hit on the excluded entity leaves the probe
    // reading as a miss.
    if (filter != nullptr && filter->excluded != nullptr && hit.entity == filter->excluded) return;
    probe->hitNormal = hit.normal;
    probe->hitPoint = hit.point;
    probe->hitFraction = hit.fraction;
    EntityHandle::FromEntity(&probe->hitEntity, hit.entity);
}

}  // namespace

void CameraProbe::InitResult(CameraProbe* probe) {
    probe->hitNormal = Vec4{};
    probe->hitPoint = Vec4{};
    probe->hitValue = -1.0f;
    probe->hitEntity.Clear();
    // A negative fraction marks a miss, since 0 would read as a touch right at the start.
    probe->hitFraction = -1.0f;
    probe->resultWords[0] = probe->resultWords[1] = 0;
    probe->resultCounts[0] = probe->resultCounts[1] = 0;
}

void QueryExclusions::Init(QueryExclusions* filter, uint64_t mask, uint64_t flags) {
    *filter = QueryExclusions{mask, flags, {0, 0}, nullptr};
}

void QueryExclusions::Release(QueryExclusions* filter) {
    filter->excluded = nullptr;
}

void ShapeQuery::Init(ShapeQuery* query) {
    *query = ShapeQuery{};
}

void ShapeQuery::Configure(ShapeQuery* query, int32_t a, int32_t b, int32_t c, int32_t d) {
    Reset(query);
    query->config[0] = a;
    query->config[1] = b;
    query->config[2] = c;
    query->config[3] = d;
}

void ShapeQuery::SetupSphereBatch(ShapeQuery* query, CameraProbe* probes, uint32_t count, int32_t /*kind*/,
                                  uint16_t castFlags, int32_t /*group*/) {
    query->probes = probes;
    query->count = count;
    query->castFlags = castFlags;
    query->flags |= kHoldsBatch;
    query->status = Status::Idle;
}

void ShapeQuery::SubmitSphereBatch(ShapeQuery* query, CameraProbe* probes, const QueryExclusions* filter,
                                   uint32_t count) {
    query->probes = probes;
    query->count = count;
    // A missing filter becomes one with every mask bit set and nothing excluded. The copy lets the
    // caller drop its filter once this returns.
    query->filter = filter != nullptr ? *filter : QueryExclusions{~0ull, 0, {0, 0}, nullptr};
    query->flags |= kHoldsBatch;
    query->status = Status::Busy;
}

void ShapeQuery::CollectSphereBatch(ShapeQuery* query, CameraProbe* probes, const QueryExclusions* filter,
                                    uint32_t count) {
    // A batch that is only set up, already collected or reset is not busy, so collecting it casts
    // nothing and leaves the probes as they are.
    if (!IsBusy(query)) return;
    // The smaller count wins: 8 submitted and 5 collected casts 5, and the query goes idle all the
    // same.
    const uint32_t n = count < query->count ? count : query->count;
    // The casts take the filter given at submission; a collect passes its own only to match.
    (void)filter;
    for (uint32_t i = 0; i < n; ++i) CastOne(&probes[i], &query->filter);
    query->status = Status::Idle;
}

void ShapeQuery::Reset(ShapeQuery* query) {
    query->flags &= ~kHoldsBatch;
    query->status = Status::Idle;
    query->probes = nullptr;
    query->count = 0;
}

void ShapeQuery::Destroy(ShapeQuery* query) {
    Reset(query);
}

void SphereCastBatch(CameraProbe* probes, const QueryExclusions* filter, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) CastOne(&probes[i], filter);
}

void QueryMarker(const char* file, int32_t line, const char* function) {
    g_lastMarker = {file, line, function};
}

QueryMarkerRecord GetLastQueryMarker() {
    return g_lastMarker;
}
