// The tracker's answers about where a character's target stands: the region record of a
// target position and the validation of a reference location.

#include <cmath>

#include "character/character_fwd.h"
#include "engine/interaction/interaction.h"
#include "world/character_reads.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/reachable_location.h"

namespace {

// The sphere the volume tests use around the asked position.
constexpr float kRegionShapeRadius = 0.5f;

}  // namespace

// An unresolved handle returns false before `out` is touched, so the caller's old record survives.
// On success the record is cleared first, and kDistanceValid is the one flag set. The distance is
// the straight line in three dimensions: an offset of (3, 0, 4) gives 5.
bool CharacterTracker::QueryRegion(CharacterTracker* /*tracker*/, const RegionQuery& query,
                                   RegionRecord* out) {
    const WorldEntity* character = query.character.Resolve();
    if (character == nullptr) return false;
    const Vec4 offset = query.position - character->transform.position;
    *out = RegionRecord{};
    out->distance = std::sqrt(Dot3(offset, offset));
    out->flags = RegionRecord::kDistanceValid;
    out->shapeCentre = query.position;
    out->shapeRadius = kRegionShapeRadius;
    return true;
}

// The direction points from the tracked entity towards the character, not the other way round, and
// is levelled to the horizontal plane before it is scaled to unit length.
bool CharacterTracker::QueryFacing(CharacterTracker* /*tracker*/, const EntityHandle& character,
                                   Vec4* direction) {
    const Character* c = CastToCharacter(character.Resolve());
    const WorldEntity* tracked = c != nullptr ? TrackedEntityOf(c) : nullptr;
    if (tracked == nullptr) return false;
    Vec4 away = EntityOf(c)->transform.position - tracked->transform.position;
    away.y = 0.0f;
    away.w = 0.0f;
    const float length = std::sqrt(Dot3(away, away));
    // Written as a negated test so that NaN fails too. A character straight above its target has
    // length 0 once y is dropped; returning here avoids the division and leaves `direction`
    // unwritten.
    if (!(length > 0.0f)) return false;
    *direction = away * (1.0f / length);
    return true;
}

// The resolver works on local copies, so a failed check leaves `location` as the caller had it.
// `location` must not be null, while the other three outputs may be.
bool CharacterTracker::ValidateReferenceLocation(CharacterTracker* /*tracker*/, const Character* character,
                                                 LocationRef candidate, LocationRef* location,
                                                 uint8_t* displaced, InteractionRecord* interaction,
                                                 int32_t* code) {
    LocationRef settled = *location;
    uint8_t moved = 0;
    InteractionRecord point;
    InteractionRecord::Init(&point);
    int32_t kind = 0;
    const bool found =
        ResolveReachableLocationProfiled(nullptr, character, candidate, &settled, &moved, &point, &kind);
    if (displaced != nullptr) *displaced = found ? moved : 0;
    if (interaction != nullptr) *interaction = found ? point : InteractionRecord{};
    // Unlike the other outputs, the code is handed over on failure as well.
    if (code != nullptr) *code = kind;
    if (found) *location = settled;
    return found;
}
