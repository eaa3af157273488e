/*
 * Finds the point an aim override directs an item at, trying the most specific source first: the
 * keyed socket of the live entity, then that entity's named point, and the stored transform only
 * when the handle resolves to nothing.
 */
#include "character/core/override_aim_point.h"

#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "character/core/character_reads.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/sight_world.h"
#include "engine/bodies/entity_parts.h"

namespace {

// Characters are aimed at their tracked-target point, anything else at its body.
constexpr uint64_t kTrackedTargetPoint = 0x5604300c8447e4cb;
constexpr uint64_t kBodyPoint = 0x51135e2ed62c85c3;

}  // namespace

bool FindSocketPoint(const WorldEntity* entity, uint64_t key, Vec4* out) {
    const ParameterSet* sockets = entity != nullptr ? Entity::GetPointParameterSet(entity) : nullptr;
    uint8_t index = ParameterSet::kNoIndex;
    // The read is given room for two vectors, of which only the first is used as the point.
    Vec4 values[2];
    if (!ParameterSet::TryGet(sockets, key, &index) || !ParameterSet::GetVector(sockets, index, values))
        return false;
    *out = values[0];
    return true;
}

Vec4 GetEntityNamedPoint(const WorldEntity* entity, uint64_t name) {
    // The position is the starting value, so a lookup that writes nothing still leaves a usable
    // point.
    Vec4 point = entity->transform.position;
    if (const Character* character = CastToCharacter(entity))
        CharacterNamedPointOf(character, name, &point);
    else
        Entity::GetNamedPoint(entity, name, &point);
    return point;
}

OverridePoint FindOverrideAimPoint(const AimOverride& aim, Vec4* out) {
    if (const WorldEntity* entity = aim.overrideHandle.Resolve()) {
        if (aim.pointKey != 0 && FindSocketPoint(entity, aim.pointKey, out)) return OverridePoint::kSocket;
        const bool tracked = CastToCharacter(entity) != nullptr;
        *out = GetEntityNamedPoint(entity, tracked ? kTrackedTargetPoint : kBodyPoint);
        // A key that was not found still yields the named point, for a character its
        // tracked-target point; the separate result lets the caller tell the two cases apart.
        return aim.pointKey != 0 ? OverridePoint::kMissingSocket : OverridePoint::kNamedPoint;
    }
    if (aim.hasTransform == 0) return OverridePoint::kNone;
    *out = aim.overrideTransform.position;
    return OverridePoint::kTransform;
}
