/*
 * Keeps a mutex-guarded table of borrowed path pointers and answers nearest-point queries by
 * scanning it. FindNearestPath projects the position onto each usable path, turns the resulting
 * length into a point and compares straight distances.
 */
#include "engine/navigation/path_network.h"

#include <cmath>
#include <mutex>

namespace {

struct FiledPath {
    uint64_t ownerId;
    const NavPath* path;
};

struct Network {
    std::mutex mutex;
    FiledPath paths[PathNetwork::kCapacity];
    int32_t count = 0;
};

Network& Paths() {
    static Network network;
    return network;
}

float Distance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

bool PathNetwork::Register(uint64_t ownerId, const NavPath* path) {
    Network& network = Paths();
    const std::lock_guard guard(network.mutex);
    if (network.count >= kCapacity) return false;
    network.paths[network.count++] = FiledPath{ownerId, path};
    return true;
}

void PathNetwork::Reset() {
    Network& network = Paths();
    const std::lock_guard guard(network.mutex);
    // Old entries stay in the array but lie past the count, so nothing reads them until Register
    // overwrites them.
    network.count = 0;
}

Vec4 EvaluatePath(const NavPath* path, float parameter) {
    return Path::GetPlacement(path, Path::Locate(path, parameter)).position;
}

bool FindNearestPath(const Vec4& position, NearestPathPoint* out) {
    Network& network = Paths();
    // Held for the whole scan, so Reset cannot return while a filed path is still being read here.
    const std::lock_guard guard(network.mutex);
    bool found = false;
    for (int32_t i = 0; i < network.count; ++i) {
        const NavPath* path = network.paths[i].path;
        if (!NavPath::IsValid(path) || path->count == 0) continue;
        const float parameter = NavPath::ProjectDistance(path, position);
        const Vec4 point = EvaluatePath(path, parameter);
        const float distance = Distance(point, position);
        // The first usable path is taken whatever out held before; later ones must be strictly
        // nearer, so distances 5, 3, 3 leave the second.
        if (found && !(distance < out->distance)) continue;
        *out = NearestPathPoint{path, network.paths[i].ownerId, parameter, point, distance};
        found = true;
    }
    return found;
}
