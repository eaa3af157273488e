/*
 * Picks one object from those near a point by two rules in order: the better cone first, then the
 * shorter horizontal distance.
 */
#include "engine/actors/look_query.h"

#include <cmath>

namespace {

constexpr int32_t kCandidateCapacity = 32;

}  // namespace

int32_t LookQuery::Ask(const Vec4& from, const Vec4& direction, const WorldEntity* looker,
                       EngineObject** out) {
    EngineObject* candidates[kCandidateCapacity];
    // At most 32 candidates are weighed, however many objects are in range.
    const int32_t count = ObjectId::QueryNear(from, kRange, candidates, kCandidateCapacity);
    int32_t best = kNone;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        EngineObject* object = candidates[i];
        if (object->kind != EngineObject::kWorldKind) continue;
        // The null test on the looker matters: without it, a look with no looker would pass over
        // objects whose owner resolves to null.
        if (looker != nullptr && object->owner.Resolve() == looker) continue;
        const float dx = object->position.x - from.x;
        const float dz = object->position.z - from.z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        // An object straight above, below or at the point has no horizontal direction, and the
        // cosine would divide by zero.
        if (distance <= 0.0f) continue;
        const float cosine = (dx * direction.x + dz * direction.z) / distance;
        const int32_t cone = cosine >= kNarrowCosine ? kNarrow : cosine >= kWideCosine ? kWide : kNone;
        // A lower cone number is better, so a narrow hit at 7 beats a wide one at 2. Since best
        // starts at kNone, the first object in either cone is taken.
        if (cone == kNone || cone > best || (cone == best && distance >= bestDistance)) continue;
        best = cone;
        bestDistance = distance;
        *out = object;
    }
    return best;
}
