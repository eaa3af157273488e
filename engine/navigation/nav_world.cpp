/*
 * Maps entities to the navigation world they move in, and tests segments against a world's walls
 * on the x-z plane, ignoring height. One mutex guards the map alone: ProbeSegment counts and reads
 * blockers without it.
 */
#include "engine/navigation/nav_world.h"

#include <mutex>
#include <unordered_map>

namespace {

struct WorldTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, NavWorld*> worlds;
};

WorldTable& Table() {
    static WorldTable table;
    return table;
}

float Cross2(float ax, float az, float bx, float bz) {
    return ax * bz - az * bx;
}

// Whether the ground segments p..q and a..b cross (touching counts).
bool Crosses(const Vec4& p, const Vec4& q, const Vec4& a, const Vec4& b) {
    const float rx = q.x - p.x, rz = q.z - p.z;
    const float sx = b.x - a.x, sz = b.z - a.z;
    const float denominator = Cross2(rx, rz, sx, sz);
    // A segment of no length also ends here, so a query that does not move hits nothing.
    if (denominator == 0.0f) return false;  // parallel: a wall along the path does not stop it
    // t is the place along p..q and u along a..b. For (0,0)..(4,0) against (1,-1)..(1,1) the
    // denominator is 8, t is 0.25 and u 0.5: they cross.
    const float t = Cross2(a.x - p.x, a.z - p.z, sx, sz) / denominator;
    const float u = Cross2(a.x - p.x, a.z - p.z, rx, rz) / denominator;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

}  // namespace

bool NavWorld::ProbeSegment(NavWorld* world, const NavSegmentQuery& query) {
    ++world->probes;
    for (const Blocker& blocker : world->blockers) {
        // The test for 0 comes first so that a query whose own filterId is 0 does not slip through
        // a blocker that lets none pass.
        if (blocker.passFilter != 0 && blocker.passFilter == query.filterId) continue;
        if (Crosses(query.from, query.to, blocker.a, blocker.b)) return true;
    }
    return false;
}

namespace Entity {

NavWorld* GetNavWorld(const WorldEntity* entity) {
    WorldTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.worlds.find(entity);
    return found != table.worlds.end() ? found->second : nullptr;
}

void SetNavWorld(const WorldEntity* entity, NavWorld* world) {
    WorldTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (world == nullptr) {
        table.worlds.erase(entity);
    } else {
        table.worlds[entity] = world;
    }
}

}  // namespace Entity
