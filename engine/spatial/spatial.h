#pragma once

// Spatial queries over a small deterministic scene of spheres, boxes and planes that tests
// fill. Probe queries are asynchronous: a probe submitted in one frame is answered against
// the scene as it stood at submission and can be read once the batch has flipped, which it
// does once per frame (SpatialScene::FlipBatches, run by the engine's frame end).

#include <cstdint>
#include <source_location>

#include "engine/world/transform.h"

// One hit of a ray: the surface normal, the object the shape stands for, its surface kind,
// the fraction along the ray (0 at the start, 1 at the end) and the point it was hit at.
struct ProbeHit {
    Vec4 normal;
    void* object;
    uint32_t surfaceKind;
    float fraction;
    Vec4 point;
};
static_assert(sizeof(ProbeHit) == 48);

// The collision filter of a probe's rays, from two 64-bit words: the low 32 bits of the first
// are the filter bits a shape must share to be hit; the second travels with the probe.
struct ProbeRayFilter {
    uint64_t words[2];
    static void Init(ProbeRayFilter* filter, const void* unused);
    static void Destroy(ProbeRayFilter* filter);
};

// The settings a probe begins with: its filter word and two zero words.
struct ProbeSettings {
    uint64_t filter;
    uint64_t zero[2];
};

class WorldEntity;

// A shape is hit by a probe when its filter word shares a bit with the probe's. `entity`,
// when set, is the world entity a sphere cast reports as hit.
struct SceneShapeInfo {
    void* object;
    uint32_t surfaceKind;
    uint32_t filter;
    WorldEntity* entity = nullptr;
};

// The nearest hit of a swept sphere: where its centre stopped (fraction of the segment),
// the surface normal there, the contact point on the surface and the shape's entity.
struct SphereHit {
    Vec4 normal;
    Vec4 point;
    WorldEntity* entity;
    float fraction;
};

namespace SpatialScene {

constexpr int32_t kCapacity = 256;

// Each returns the shape's index, or -1 when the scene is full.
int32_t AddSphere(const Vec4& centre, float radius, const SceneShapeInfo& info);
int32_t AddBox(const Vec4& min, const Vec4& max, const SceneShapeInfo& info);
// The plane of points p with normal . p = distance; hit only from its front side.
int32_t AddPlane(const Vec4& normal, float distance, const SceneShapeInfo& info);
int32_t ShapeCount();
// Flips the query batches: every probe submitted before it becomes readable.
void FlipBatches();
uint64_t BatchNumber();
// Whether a sphere at `centre` touches (or lies inside) a shape the filter sees, shapes of
// `ignored` aside; a plane counts its whole back side as solid.
bool OverlapsSphere(const Vec4& centre, float radius, uint32_t filter, const WorldEntity* ignored);
// An empty scene; the batch number stays, so probes in flight keep their order.
void Clear();
// Casts one ray now: the nearest hit whose object is not `ignored` into *out; false when
// nothing is hit.
bool CastNearest(const Vec4& start, const Vec4& end, uint32_t filter, const void* ignored, ProbeHit* out);
// Sweeps a sphere of `radius` from start to end now: the nearest shape it touches into *out;
// false when it touches none. Boxes are swept as boxes grown by the radius on every side.
bool CastSphere(const Vec4& start, const Vec4& end, float radius, uint32_t filter, SphereHit* out);
// The same sweep, every shape it touches: up to `capacity` hits into out, nearest first
// (shapes touched at the same fraction in the order they were added); returns how many.
int32_t SweepSphereAll(const Vec4& start, const Vec4& end, float radius, uint32_t filter, SphereHit* out,
                       int32_t capacity);

}  // namespace SpatialScene

struct ProbeQuery {
    static constexpr uint32_t kMaxRays = 128;
    static constexpr uint32_t kMaxHitsPerRay = 8;

    enum class State : uint8_t { Free, Prepared, Submitted, Ready };
    // Bits of `status`: the query was submitted; it holds results.
    static constexpr uint32_t kSubmittedBit = 0x80000;
    static constexpr uint32_t kResultsBit = 0x100000;

    State state;
    uint32_t status;
    uint32_t rayCount;
    uint32_t filter;
    uint64_t optionsWord;  // the second word of the ray filter
    uint64_t batch;        // the batch number it was submitted in
    std::source_location submittedAt;
    Vec4 starts[kMaxRays];
    Vec4 ends[kMaxRays];
    uint32_t hitCounts[kMaxRays];
    ProbeHit hits[kMaxRays][kMaxHitsPerRay];  // nearest first

    // False (the query left free) for 0 rays or more than kMaxRays.
    static bool Prepare(ProbeQuery* query, uint32_t rayCount, uint32_t filter);
    // Prepare with the settings' filter word; `one` and `zero` are the engine's mode words.
    static bool Begin(ProbeQuery* query, uint32_t rayCount, int32_t one, int32_t zero,
                      const ProbeSettings& settings);
    // Every ray of a prepared query takes the filter.
    static void SetFilter(ProbeQuery* query, const ProbeRayFilter* filter);
    // False for a ray index out of range or a query not prepared.
    static bool SetRay(ProbeQuery* query, uint32_t ray, const Vec4& start, const Vec4& end);
    // Casts the rays against the scene now; the answers are read after the next flip.
    // False for a query not prepared.
    static bool Submit(ProbeQuery* query, std::source_location loc = std::source_location::current());
    // Moves a submitted query to ready once its batch has flipped.
    static void Poll(ProbeQuery* query);
    static bool IsReady(const ProbeQuery* query);
    // 0 unless ready and the ray is in range.
    static uint32_t HitCount(const ProbeQuery* query, uint32_t ray);
    // Null unless ready and both indices are in range.
    static const ProbeHit* Hit(const ProbeQuery* query, uint32_t ray, uint32_t index);
    static void Release(ProbeQuery* query);
};
