/*
 * Measures a path record against a character's destination. Both functions first demand a
 * character and a path of two points or more, then compare the path with the destination's
 * position or with the navigation's distance to it.
 */
#include "knowledge/path_measures.h"

#include "character/character_fwd.h"
#include "components/movement_request.h"
#include "engine/navigation/nav_query.h"
#include "engine/navigation/path_object.h"
#include "engine/world/location_ref.h"
#include "knowledge/character_reads.h"

namespace {

constexpr float kArrivalRadius = 1.0f;

bool IsWalkable(const PathObject* path) {
    return path != nullptr && path->count >= 2;
}

}  // namespace

bool PathEndsNear(const Character* character, const LocationRef& destination, const PathObject* path) {
    if (character == nullptr || !IsWalkable(path)) return false;
    return Distance3(path->points[path->count - 1], LocationRef::GetPosition(destination)) <= kArrivalRadius;
}

bool ComputePathDistanceTo(const Character* character, const LocationRef& destination, const PathObject* path,
                           float* along, float* direct) {
    if (character == nullptr || !IsWalkable(path)) return false;
    const float navigation = NavDistanceOf(character, destination);
    // A negative distance or one at the unreachable limit means no route. This must come before
    // the outputs are written. For a path of length 30 with the character 12 along it, along
    // becomes 18.
    if (navigation < 0.0f || navigation >= kUnreachablePathDistance) return false;
    *along = PathOps::GetLength(path) - PathOps::DistanceAlong(path, EntityOf(character)->transform.position);
    *direct = navigation;
    return true;
}
