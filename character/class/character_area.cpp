/*
 * Answers whether a character is outside its assigned area and whether a point lies within the
 * areas that bind it. Both questions resolve the assigned area from a handle through the shared
 * area pool. They treat a missing area in opposite ways: the first reports outside, the second
 * drops that limit.
 */
#include "character/class/character_area.h"

#include <cmath>

#include "character/class/area_record.h"
#include "character/class/character.h"
#include "navigation/area_records.h"

namespace {

// How far outside its shape a character may stand and still be in its area.
constexpr float kShapeTolerance = 0.5f;

const Area* AreaOf(const AreaHandle& handle) {
    return AreaPool::Get(GetAreaPool(), handle);
}

bool InArea(const Area* area, const Vec4& point) {
    return Area::ContainsPoint(area, point, 0.0f, nullptr);
}

}  // namespace

// Writes the all-ones handle first, so the early return for a null or unregistered character still
// leaves a defined value in out.
AreaHandle* GetCharacterAreaHandle(const Character* character, AreaHandle* out) {
    *out = AreaHandle{0xffffffffu, 0xffff};
    if (character == nullptr || Character::GetRegistryEntry(character) == nullptr) return out;
    return AreaAssignment::GetAreaOfActor(out, character);
}

bool IsCharacterOutsideAssignedArea(const Character* character) {
    AreaHandle handle;
    const Area* area = AreaOf(*GetCharacterAreaHandle(character, &handle));
    if (area == nullptr) return true;
    // Tested before the head count, so a full area never makes a character with its own area count
    // as outside.
    if (character->areaRecord != nullptr && AreaRecord::HasOwnArea(character->areaRecord)) return false;
    // More of the team in the area than it holds: this one counts as outside.
    if (Area::CountTeamOccupants(area, character->team) > area->capacity) return true;
    Vec4 centre;
    const Area* shape = nullptr;
    if (!Area::ResolvePosition(area, &centre, &shape)) return true;
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    const Vec4& at = world.position;
    if (shape != nullptr) return !Area::ContainsPoint(shape, at, kShapeTolerance, nullptr);
    const float dx = at.x - centre.x;
    const float dy = at.y - centre.y;
    const float dz = at.z - centre.z;
    // Without a shape, centre.w serves as the radius. The bound is strict: with w = 5, distance
    // 4.9 is inside and 5 is outside.
    return !(centre.w > std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Needs a non-null character. Without an area record every point passes, and the assigned area is
// not consulted.
bool Character::IsPointInAllowedAreas(const Character* character, const Vec4& point) {
    const AreaRecord* record = character->areaRecord;
    if (record == nullptr) return true;
    if (const Area* own = AreaOf(record->ownArea); own != nullptr && !InArea(own, point)) return false;
    ::AreaHandle handle;
    if (const Area* assigned = AreaOf(*GetCharacterAreaHandle(character, &handle));
        assigned != nullptr && !InArea(assigned, point))
        return false;
    return true;
}
