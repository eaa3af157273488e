/*
 * Keeps one array of shapes shared by the whole process and answers ray, sweep and overlap queries
 * by a linear pass over it, skipping shapes whose filter shares no bit with the caller's. The
 * casts end in HitShape, which picks the test for the shape's kind and yields a fraction and a
 * normal; sweeps reuse it by growing the shape first. A probe goes through Prepare or Begin, then
 * SetFilter if wanted, SetRay, Submit and Poll before its hits can be read. Submit does all the
 * casting at once, and the batch counter only decides when Poll reveals the stored answers.
 */
#include "engine/spatial/spatial.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/spatial/box_clip.h"

namespace {

enum class ShapeKind : uint8_t { Sphere, Box, Plane };

struct Shape {
    ShapeKind kind;
    Vec4 a;       // sphere centre, box minimum, plane normal
    Vec4 b;       // box maximum
    float value;  // sphere radius, plane distance
    SceneShapeInfo info;
};

std::mutex g_lock;
Shape g_shapes[SpatialScene::kCapacity];
int32_t g_shapeCount = 0;
// Atomic, so the batch can be flipped and read without taking g_lock.
std::atomic<uint64_t> g_batch{0};

int32_t AddShape(const Shape& shape) {
    const std::lock_guard guard(g_lock);
    // A full scene is left unchanged. Otherwise the index handed back is the count before the
    // increment, so the first shape gets 0.
    if (g_shapeCount == SpatialScene::kCapacity) return -1;
    g_shapes[g_shapeCount] = shape;
    return g_shapeCount++;
}

Vec4 Normalised(const Vec4& v) {
    const float length = std::sqrt(Dot3(v, v));
    // A zero vector comes back unchanged, which avoids dividing by zero.
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Each test gives the entry fraction in [0, 1] and the normal there; false on a miss. A
// ray starting inside a sphere or box does not hit it.
bool HitSphere(const Shape& s, const Vec4& o, const Vec4& d, float* t, Vec4* normal) {
    // Solves a*t*t + 2*b*t + c = 0 for the distance to the centre being the radius; b is half the
    // usual coefficient, so the factors 4 and 2 drop out. With radius 1 at the origin and a ray
    // from x = -3 to x = 1, a = 16, b = -12, c = 8, the discriminant is 16 and t = (12 - 4) / 16 =
    // 0.5, which is x = -1.
    const Vec4 w = o - s.a;
    const float a = Dot3(d, d);
    const float b = Dot3(w, d);
    const float c = Dot3(w, w) - s.value * s.value;
    const float discriminant = b * b - a * c;
    // A zero-length ray would divide by zero below, and c <= 0 means the start is inside or
    // exactly on the sphere.
    if (a == 0.0f || c <= 0.0f || discriminant < 0.0f) return false;
    *t = (-b - std::sqrt(discriminant)) / a;
    // Below 0 the sphere lies behind the start; above 1 it lies past the end.
    if (*t < 0.0f || *t > 1.0f) return false;
    *normal = Normalised(o + d * *t - s.a);
    return true;
}

bool HitBox(const Shape& s, const Vec4& o, const Vec4& d, float* t, Vec4* normal) {
    return BoxClip::SegmentEnters(s.a, s.b, o, d, true, t, normal);
}

bool HitPlane(const Shape& s, const Vec4& o, const Vec4& d, float* t, Vec4* normal) {
    const float facing = Dot3(s.a, d);
    // Parallel rays and rays leaving through the back miss, which also keeps the divisor below
    // from being zero. For the plane y = 2 and a ray from y = 5 to y = 1, facing is -4 and t = (2
    // - 5) / -4 = 0.75.
    if (facing >= 0.0f) return false;
    *t = (s.value - Dot3(s.a, o)) / facing;
    if (*t < 0.0f || *t > 1.0f) return false;
    *normal = s.a;
    return true;
}

bool HitShape(const Shape& s, const Vec4& o, const Vec4& d, float* t, Vec4* normal) {
    switch (s.kind) {
        case ShapeKind::Sphere:
            return HitSphere(s, o, d, t, normal);
        case ShapeKind::Box:
            return HitBox(s, o, d, t, normal);
        case ShapeKind::Plane:
            return HitPlane(s, o, d, t, normal);
    }
    return false;
}

// The ray's hits against the scene, nearest first, at most kMaxHitsPerRay. Each hit goes in
// after those at the same fraction, so shapes hit at one fraction keep the order they were
// added in; only the kept hits are ever written, as a ray is cast many times a frame.
uint32_t CastRay(const Vec4& start, const Vec4& end, uint32_t filter, ProbeHit* out) {
    const Vec4 d = end - start;
    uint32_t kept = 0;
    for (int32_t i = 0; i < g_shapeCount; ++i) {
        const Shape& shape = g_shapes[i];
        float t = 0.0f;
        Vec4 normal{};
        if ((shape.info.filter & filter) == 0 || !HitShape(shape, start, d, &t, &normal)) continue;
        uint32_t at = kept;
        while (at > 0 && t < out[at - 1].fraction) --at;
        // The list is full and this hit is no nearer than its last one, so it is dropped.
        if (at == ProbeQuery::kMaxHitsPerRay) continue;
        if (kept < ProbeQuery::kMaxHitsPerRay) ++kept;
        // Opens a gap at the insertion point. With 0.2 and 0.6 kept and 0.4 arriving, at is 1,
        // kept becomes 3 and 0.6 moves to slot 2. In a full list the farthest hit is overwritten.
        for (uint32_t j = kept - 1; j > at; --j) out[j] = out[j - 1];
        out[at] = {normal, shape.info.object, shape.info.surfaceKind, t, start + d * t};
    }
    return kept;
}

// A sphere of `radius` swept along d from `start` meets the shape: the shape grown by the
// radius on every side is hit by the centre's ray.
bool SweepShape(const Shape& shape, const Vec4& start, const Vec4& d, float radius, uint32_t filter,
                SphereHit* out) {
    if ((shape.info.filter & filter) == 0) return false;
    // Grown as a copy, so the stored shape keeps its size.
    Shape grown = shape;
    if (grown.kind == ShapeKind::Sphere) grown.value += radius;
    // Raising the distance moves the plane along its normal by exactly the radius only because
    // AddPlane stored a unit normal.
    if (grown.kind == ShapeKind::Plane) grown.value += radius;
    if (grown.kind == ShapeKind::Box) {
        grown.a = grown.a - Vec4{radius, radius, radius, 0.0f};
        grown.b = grown.b + Vec4{radius, radius, radius, 0.0f};
    }
    float t = 0.0f;
    Vec4 normal{};
    if (!HitShape(grown, start, d, &t, &normal)) return false;
    // The fraction places the sphere's centre; going back one radius against the normal gives the
    // contact point. A sphere of radius 1 falling on the plane y = 0 stops with its centre at y =
    // 1 and touches at y = 0.
    const Vec4 centre = start + d * t;
    *out = {normal, centre - normal * radius, grown.info.entity, t};
    return true;
}

}  // namespace

namespace SpatialScene {

int32_t AddSphere(const Vec4& centre, float radius, const SceneShapeInfo& info) {
    return AddShape({ShapeKind::Sphere, centre, {}, radius, info});
}

int32_t AddBox(const Vec4& min, const Vec4& max, const SceneShapeInfo& info) {
    return AddShape({ShapeKind::Box, min, max, 0.0f, info});
}

int32_t AddPlane(const Vec4& normal, float distance, const SceneShapeInfo& info) {
    return AddShape({ShapeKind::Plane, Normalised(normal), {}, distance, info});
}

int32_t ShapeCount() {
    const std::lock_guard guard(g_lock);
    return g_shapeCount;
}

void FlipBatches() {
    g_batch.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t BatchNumber() {
    return g_batch.load(std::memory_order_acquire);
}

bool CastNearest(const Vec4& start, const Vec4& end, uint32_t filter, const void* ignored, ProbeHit* out) {
    ProbeHit hits[ProbeQuery::kMaxHitsPerRay];
    const uint32_t count = CastRay(start, end, filter, hits);
    for (uint32_t i = 0; i < count; ++i) {
        if (ignored != nullptr && hits[i].object == ignored) continue;
        *out = hits[i];
        return true;
    }
    return false;
}

bool CastSphere(const Vec4& start, const Vec4& end, float radius, uint32_t filter, SphereHit* out) {
    const Vec4 d = end - start;
    const std::lock_guard guard(g_lock);
    bool found = false;
    for (int32_t i = 0; i < g_shapeCount; ++i) {
        SphereHit hit;
        if (!SweepShape(g_shapes[i], start, d, radius, filter, &hit)) continue;
        // *out is read only once something was found, so the caller need not initialise it. On a
        // tie the shape added first stays.
        if (found && hit.fraction >= out->fraction) continue;
        found = true;
        *out = hit;
    }
    return found;
}

int32_t SweepSphereAll(const Vec4& start, const Vec4& end, float radius, uint32_t filter, SphereHit* out,
                       int32_t capacity) {
    const Vec4 d = end - start;
    // Room for the whole scene, as a shape gives at most one hit. A miss does not advance count,
    // so its slot is reused.
    SphereHit found[kCapacity];
    int32_t count = 0;
    {
        const std::lock_guard guard(g_lock);
        for (int32_t i = 0; i < g_shapeCount; ++i)
            if (SweepShape(g_shapes[i], start, d, radius, filter, &found[count])) ++count;
    }
    // Sorting works on local copies, so the lock is already released. The sort must be stable to
    // keep ties in the order the shapes were added.
    std::stable_sort(found, found + count,
                     [](const SphereHit& a, const SphereHit& b) { return a.fraction < b.fraction; });
    // A negative capacity is treated as 0.
    const int32_t kept = std::min(count, std::max(capacity, 0));
    std::copy(found, found + kept, out);
    return kept;
}

bool OverlapsSphere(const Vec4& centre, float radius, uint32_t filter, const WorldEntity* ignored) {
    const std::lock_guard guard(g_lock);
    for (int32_t i = 0; i < g_shapeCount; ++i) {
        const Shape& shape = g_shapes[i];
        // Shapes may have a null entity, so without the null check a null `ignored` would skip all
        // of those.
        if ((shape.info.filter & filter) == 0 || (ignored != nullptr && shape.info.entity == ignored))
            continue;
        // Distance from the centre to the surface, negative inside a sphere or behind a plane.
        float distance = 0.0f;
        if (shape.kind == ShapeKind::Sphere) {
            distance = Distance3(centre, shape.a) - shape.value;
        } else if (shape.kind == ShapeKind::Plane) {
            distance = Dot3(shape.a, centre) - shape.value;
        } else {
            // Clamping gives the box point nearest the centre; a centre inside the box is its own
            // nearest point, at distance 0. For a box from 0 to 2 and a centre at (5, 1, 1) it is
            // (2, 1, 1), at distance 3.
            Vec4 nearest = centre;
            nearest.x = std::clamp(centre.x, shape.a.x, shape.b.x);
            nearest.y = std::clamp(centre.y, shape.a.y, shape.b.y);
            nearest.z = std::clamp(centre.z, shape.a.z, shape.b.z);
            distance = Distance3(centre, nearest);
        }
        if (distance <= radius) return true;
    }
    return false;
}

void Clear() {
    const std::lock_guard guard(g_lock);
    // Only the count is reset; later adds overwrite the old shapes and hand out indices from 0
    // again.
    g_shapeCount = 0;
}

}  // namespace SpatialScene

bool ProbeQuery::Prepare(ProbeQuery* query, uint32_t rayCount, uint32_t filter) {
    if (rayCount == 0 || rayCount > kMaxRays) return false;
    query->state = State::Prepared;
    query->status = 0;
    query->rayCount = rayCount;
    query->filter = filter;
    // Clears all ray slots, not just those in use. The hits stay as they were, since a zero hit
    // count already keeps them from being read.
    for (uint32_t i = 0; i < kMaxRays; ++i) {
        query->starts[i] = {};
        query->ends[i] = {};
        query->hitCounts[i] = 0;
    }
    return true;
}

// Leaves the words untouched, so the caller must fill both before SetFilter reads them.
void ProbeRayFilter::Init(ProbeRayFilter*, const void*) {}

void ProbeRayFilter::Destroy(ProbeRayFilter*) {}

bool ProbeQuery::Begin(ProbeQuery* query, uint32_t rayCount, int32_t, int32_t,
                       const ProbeSettings& settings) {
    if (!Prepare(query, rayCount, static_cast<uint32_t>(settings.filter))) return false;
    query->optionsWord = 0;
    return true;
}

void ProbeQuery::SetFilter(ProbeQuery* query, const ProbeRayFilter* filter) {
    if (query->state != State::Prepared || filter == nullptr) return;
    query->filter = static_cast<uint32_t>(filter->words[0]);
    query->optionsWord = filter->words[1];
}

bool ProbeQuery::SetRay(ProbeQuery* query, uint32_t ray, const Vec4& start, const Vec4& end) {
    if (query->state != State::Prepared || ray >= query->rayCount) return false;
    query->starts[ray] = start;
    query->ends[ray] = end;
    return true;
}

bool ProbeQuery::Submit(ProbeQuery* query, std::source_location loc) {
    if (query->state != State::Prepared) return false;
    {
        // One lock spans all the rays, so the whole probe sees the same scene.
        const std::lock_guard guard(g_lock);
        for (uint32_t i = 0; i < query->rayCount; ++i) {
            query->hitCounts[i] = CastRay(query->starts[i], query->ends[i], query->filter, query->hits[i]);
        }
    }
    query->batch = SpatialScene::BatchNumber();
    query->submittedAt = loc;
    query->state = State::Submitted;
    // Assigned here but or-ed in Poll, so a ready query carries both bits.
    query->status = kSubmittedBit;
    return true;
}

void ProbeQuery::Poll(ProbeQuery* query) {
    // The comparison is strict: a probe submitted in batch 7 stays submitted until the number
    // reaches 8. Polling again after that changes nothing.
    if (query->state == State::Submitted && SpatialScene::BatchNumber() > query->batch) {
        query->state = State::Ready;
        query->status |= kResultsBit;
    }
}

bool ProbeQuery::IsReady(const ProbeQuery* query) {
    return query->state == State::Ready;
}

uint32_t ProbeQuery::HitCount(const ProbeQuery* query, uint32_t ray) {
    if (!IsReady(query) || ray >= query->rayCount) return 0;
    return query->hitCounts[ray];
}

const ProbeHit* ProbeQuery::Hit(const ProbeQuery* query, uint32_t ray, uint32_t index) {
    // HitCount gives 0 for a query that is not ready or a ray out of range, so this one test
    // covers those cases too.
    if (index >= HitCount(query, ray)) return nullptr;
    return &query->hits[ray][index];
}

void ProbeQuery::Release(ProbeQuery* query) {
    // Free makes SetRay and Submit refuse the query and HitCount give 0 until it is prepared
    // again.
    query->state = State::Free;
    query->status = 0;
    query->rayCount = 0;
}
