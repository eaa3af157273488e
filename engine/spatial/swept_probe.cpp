/*
 * Keeps the table of level regions and runs sphere probes through them. A probe's start and sweep
 * are turned from its region's scene frame into world space, then tested against the static level
 * and against nearby bodies, and what counts is summed. Writers of the table take the lock, while
 * lookups read only the published count, so regions should be set up before probes use them.
 */
#include "engine/spatial/swept_probe.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/spatial/collision_object.h"
#include "engine/spatial/probe_filter.h"
#include "engine/spatial/spatial_index.h"
#include "engine/spatial/static_level.h"

namespace {

constexpr int32_t kBodyCapacity = 64;
// It widens the index query, which goes by a sphere round the whole sweep.
constexpr float kBodyReach = 4.0f;  // the largest body radius a probe looks for beside its way

std::mutex g_lock;
ProbeRegion g_regions[ProbeRegions::kCapacity];
std::atomic<int32_t> g_count{0};

bool Holds(const ProbeRegion& region, const Vec4& p) {
    return p.x >= region.minimum.x && p.x <= region.maximum.x && p.y >= region.minimum.y &&
           p.y <= region.maximum.y && p.z >= region.minimum.z && p.z <= region.maximum.z;
}

// Rotates before adding the position; ToSceneFrame undoes the two in the opposite order.
Vec4 ToWorld(const PhysicsScene* scene, const Vec4& local) {
    Vec4 world = Transform::Rotate(&scene->frame, local) + scene->frame.position;
    world.w = 1.0f;
    return world;
}

float SegmentDistance(const Vec4& a, const Vec4& b, const Vec4& p) {
    const Vec4 ab = b - a;
    const float squared = Dot3(ab, ab);
    // Clamping keeps the nearest point on the segment: from (0,0,0) to (10,0,0), a point at
    // (13,4,0) gives 1.3, cut to 1, so the distance is 5 from the end. A sweep of no length uses
    // its start and avoids dividing by zero.
    const float t = squared > 0.0f ? std::clamp(Dot3(p - a, ab) / squared, 0.0f, 1.0f) : 0.0f;
    return Distance3(a + ab * t, p);
}

// A body whose collision owner has an object in the probe's non-zero group is passed through
// (group 0 shares with nothing).
bool SharesGroup(int16_t group, const WorldEntity* body) {
    CollisionObject object;
    if (!CollisionObjects::Read(GetCollisionOwner(body), &object)) return false;
    // The probe's signed group is compared as the same 16 bits, so -1 matches 65535.
    const uint16_t bodyGroup = GetTimedValue16(&object);
    return bodyGroup != 0 && bodyGroup == static_cast<uint16_t>(group);
}

}  // namespace

namespace ProbeRegions {

bool Add(uint64_t id, const Vec4& minimum, const Vec4& maximum, const PhysicsScene* scene) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int32_t count = g_count.load(std::memory_order_relaxed);
    if (id == 0 || count >= kCapacity) return false;
    g_regions[count] = ProbeRegion{id, minimum, maximum, scene};
    // Stored after the region is written; the release pairs with the acquire in FindRegionAt, so a
    // reader that sees the new count sees the region too.
    g_count.store(count + 1, std::memory_order_release);
    return true;
}

bool MarkSubRegion(uint64_t id, uint64_t enclosingId) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int32_t count = g_count.load(std::memory_order_relaxed);
    ProbeRegion* sub = nullptr;
    const ProbeRegion* outer = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // The first region with the id wins, as Add does not refuse a repeated one.
        if (g_regions[i].id == id && sub == nullptr) sub = &g_regions[i];
        if (g_regions[i].id == enclosingId && outer == nullptr) outer = &g_regions[i];
    }
    // An enclosing id of 0 matches no region, since Add refuses it, and leaves the outer one null
    // on purpose.
    if (sub == nullptr || sub == outer || (enclosingId != 0 && outer == nullptr)) return false;
    sub->subRegion = 1;
    sub->enclosing = outer;
    return true;
}

const ProbeRegion* FindRegionAt(const Vec4& point) {
    const int32_t count = g_count.load(std::memory_order_acquire);
    // Where boxes overlap, the one added first answers; borders belong to the box.
    for (int32_t i = 0; i < count; ++i)
        if (Holds(g_regions[i], point)) return &g_regions[i];
    return nullptr;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Only the count drops; old entries stay until Add writes over them.
    g_count.store(0, std::memory_order_release);
}

}  // namespace ProbeRegions

void InitProbe(SweptProbe* probe) {
    *probe = SweptProbe{};
    probe->group = 127;
    probe->word = 0x100;
    probe->tolerance = 1.0e-3f;
    probe->minusOne = -1;
    probe->flag = 1;
}

Vec4 ToSceneFrame(const PhysicsScene* scene, const Vec4& point) {
    Vec4 local = Transform::InverseRotate(&scene->frame, point - scene->frame.position);
    local.w = 1.0f;
    return local;
}

// A direction has no place, so only the rotation is undone.
Vec4 ToSceneVector(const PhysicsScene* scene, const Vec4& vector) {
    return Transform::InverseRotate(&scene->frame, vector);
}

int32_t RunProbe(const SweptProbe* probe) {
    const PhysicsScene* scene = GetRegionScene(probe->region);
    // Without a scene the way counts as blocked, not clear.
    if (scene == nullptr) return 1;
    const Vec4 start = ToWorld(scene, probe->start);
    Vec4 end = ToWorld(scene, probe->start + Vec4{probe->sweep.x, probe->sweep.y, probe->sweep.z, 0.0f});
    int32_t hits = 0;
    StaticLevelHit levelHit{};
    // The level adds at most one hit however many shapes lie in the way; bodies are counted one by
    // one.
    if (StaticLevel::CastSphere(start, end, probe->radius, ~uint64_t{0}, &levelHit)) ++hits;

    const float length = Distance3(start, end);
    // Centred halfway along the sweep: a length of 6 and a radius of 0.5 give 3 + 0.5 + 4 = 7.5.
    const QuerySphere around{(start + end) * 0.5f, 0.5f * length + probe->radius + kBodyReach};
    EntityHandle bodies[kBodyCapacity];
    const int32_t found = SpatialIndex::QueryNearby(SpatialIndex::Get(), around, bodies, kBodyCapacity);
    for (int32_t i = 0; i < found; ++i) {
        const WorldEntity* body = bodies[i].Resolve();
        if (body == nullptr) continue;
        // The query sphere is wider than the swept path, so each body is measured against the path
        // itself; a body that just touches it goes on.
        if (SegmentDistance(start, end, body->transform.position) > probe->radius + Entity::GetRadius(body))
            continue;
        if (SharesGroup(probe->group, body)) continue;
        if (probe->filter != nullptr &&
            probe->filter(bodies[i], probe->filterRecord, probe->filterValue) == 0)
            continue;
        // Asked last, so a body the probe's own filter ignores never reaches it.
        if (!ProbeFilter::DefaultCallback(probe->prober, bodies[i])) continue;
        ++hits;
    }
    return hits;
}
