/*
 * Answers questions about where a character stands and whether it is ready. The look-ahead test
 * picks one of two probe points, then looks for another character close to the segment from the
 * aim origin to that point. The other two queries are independent of it: one reads the action
 * state, the other projects the marked point through camera 0 and compares it with a margin.
 */
#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/action_record.h"
#include "character/core/character_definition.h"
#include "engine/navigation/point_list.h"
#include "engine/render/camera.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/world_entity_manager.h"

namespace {

// The look-ahead segments are points 4 and 5 of the probe list, from the character's aim
// origin; an entity within this distance of the segment stands on it.
constexpr int32_t kFirstLookAheadPoint = 4;
constexpr int32_t kSecondLookAheadPoint = 5;
constexpr float kOnSegmentDistance = 1.0f;
constexpr uint32_t kMaximumTested = 32;

// The projection is clamped to the segment's ends, and a zero-length segment measures to a. With a
// at x 0, b at x 4 and p at x 6, t is 24 / 16 = 1.5, clamped to 1, so the distance is 2.
float DistanceToSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float length = Dot3(ab, ab);
    float t = length > 0.0f ? Dot3(p - a, ab) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vec4 offset = p - (a + ab * t);
    return Length3(offset);
}

}  // namespace

bool Character::ComputeLookAheadPoint(const Character* character) {
    PointList* points = character->lookAheadPoints;
    bool usedSecond = false;
    // This must run before the end point is read, since it decides which of the two points counts.
    TestLookAheadPoints(character, &usedSecond);
    const ProbePoint* end =
        PointList::GetPoint(points, usedSecond ? kSecondLookAheadPoint : kFirstLookAheadPoint);
    if (end == nullptr || (end->flags & ProbePoint::kArmed) == 0) return false;
    const WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return false;
    Vec4 start{};
    character->GetAimOrigin(&start);
    EntityHandle near[kMaximumTested];
    // The cells around the segment's middle stand in for a segment query.
    const Vec4 middle = (start + end->point) * 0.5f;
    const uint32_t count = WorldEntityManager::QueryNear(manager, middle, near, kMaximumTested);
    const Vec4 own = character->transform.position;
    for (uint32_t i = 0; i < count; ++i) {
        const Character* other = Cast(near[i].Resolve());
        if (other == nullptr || other == character) continue;
        const Vec4 at = other->transform.position;
        if (DistanceToSegment(at, start, end->point) > kOnSegmentDistance) continue;
        // Only characters on this character's side of the end point count. With own at 0 and the
        // end at 5, one at 4.5 gives (-0.5) * (-5) = 2.5 and counts; one at 5.5 gives -2.5 and
        // does not.
        if (Dot3(at - end->point, own - end->point) >= 0.0f) return true;
    }
    return false;
}

// A character without a component table or action state object counts as ready.
bool Character::NotifyPressure(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    const ActionStateObject* state = table != nullptr ? table->GetActionStateObject() : nullptr;
    return state == nullptr || state->IsReady();
}

bool Character::IsMarkedPointOnScreen(const Character* character, float margin) {
    float sx = 0.0f;
    float sy = 0.0f;
    if (!Camera::ProjectToScreen(Camera::Get(0), GetMarkedPoint(character), &sx, &sy)) return false;
    // Sorting the bounds lets margins 0.1 and 0.9 both mean the range 0.1 to 0.9.
    const float lo = std::min(1.0f - margin, margin);
    const float hi = std::max(1.0f - margin, margin);
    return lo <= sx && sx <= hi && lo <= sy && sy <= hi;
}
