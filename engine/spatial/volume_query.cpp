/*
 * Turns a sphere move given in a scene's frame into world space, sweeps it through the static
 * level and reports where it ends. Each non-null query is also copied into a mutex-guarded record,
 * from which the count and the last query can be read back. The lock covers only that bookkeeping,
 * not the sweep.
 */
#include "engine/spatial/volume_query.h"

#include <mutex>

#include "engine/spatial/static_level.h"

namespace {

// A hit this close to the start leaves no room to move.
constexpr float kStoppedFraction = 1.0e-4f;

std::mutex g_lock;
uint64_t g_count = 0;
SceneVolumeQuery g_last{};

void Record(const SceneVolumeQuery& query) {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_count;
    g_last = query;
}

Vec4 ToWorldPoint(const PhysicsScene* scene, const Vec4& local) {
    Vec4 world = Transform::Rotate(&scene->frame, local) + scene->frame.position;
    world.w = 1.0f;
    return world;
}

}  // namespace

bool RunSpatialQuery(const PhysicsScene* scene, const SceneVolumeQuery* query, Transform* out) {
    if (query == nullptr) return false;
    // Recorded before the scene is checked, so the count includes queries that then fail for want
    // of a usable scene.
    Record(*query);
    if (scene == nullptr || scene->disabled != 0 || scene->tearingDown != 0) return false;
    const Vec4 start = ToWorldPoint(scene, query->start);
    // The displacement is added before the transform, so the scene's rotation turns it too; its w
    // is set to zero to leave the start's w unchanged.
    const Vec4 end = ToWorldPoint(scene, query->start + Vec4{query->displacement.x, query->displacement.y,
                                                             query->displacement.z, 0.0f});
    Vec4 reached = end;
    StaticLevelHit hit{};
    if (StaticLevel::CastSphere(start, end, SceneVolumeQuery::kRadius, ~uint64_t{0}, &hit)) {
        if (hit.fraction <= kStoppedFraction) return false;
        reached = hit.position;
    }
    // A caller that only needs the yes or no may pass null; on every false return the output is
    // left untouched.
    if (out != nullptr) {
        Transform::InitIdentity(out);
        out->rotation = query->rotation;
        out->position = reached;
        out->position.w = 1.0f;
    }
    return true;
}

namespace SceneVolumeQueries {

uint64_t Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

SceneVolumeQuery Last() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_last;
}

void Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
    g_last = SceneVolumeQuery{};
}

}  // namespace SceneVolumeQueries
