/*
 * Posts character events, gathers entities by kind, picks random navigable destinations and tests
 * locations against the character's excluded list. PickNavPoint is a fixed-radius use of
 * FindNavDestination, which makes one attempt per call, so a false result may be followed by
 * success on another call.
 */
#include <algorithm>
#include <cmath>

#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "navigation/nav_agent.h"
#include "world/entity_events.h"

void PostCharacterValueEvent(uint64_t event, const Character* character, uint64_t value) {
    PostEntityEvent(event, character->GetHandle(), TypedValue::MakeKey(value));
}

int32_t CharacterVariantE::GatherNearbyEntities(const CharacterVariantE* /*character*/, const Vec4& centre,
                                                float radius, int32_t kind, InteractiveEntity** out,
                                                int32_t capacity) {
    // The kind becomes a single mask bit, so 3 gives 8; shifting a 32-bit value by 32 or more
    // would be undefined.
    if (kind < 0 || kind > 31) return 0;
    return InteractiveEntity::GatherNear(centre, radius, uint32_t{1} << kind, out, capacity);
}

bool CharacterVariantE::FindNavDestination(CharacterVariantE* character, const Vec4& centre, float a, float b,
                                           Transform* out, const Vec4* /*position*/, float /*speed*/,
                                           bool /*flag*/) {
    constexpr float kTurn = 6.28318531f;
    const float angle = RandomFloat01() * kTurn;
    // Distance, not area, is drawn evenly: with a 4 and b 10, a draw of 0.5 gives 7. Height stays
    // that of the centre.
    const float distance = a + RandomFloat01() * (b - a);
    const Vec4 point{centre.x + std::cos(angle) * distance, centre.y, centre.z + std::sin(angle) * distance,
                     1.0f};
    if (!NavigationService::TestPoint(&character->navAgent, point, 0)) return false;
    Transform::InitIdentity(out);
    out->position = point;
    return true;
}

bool CharacterVariantE::PickNavPoint(CharacterVariantE* character, const Transform& from, Transform* out) {
    constexpr float kPickRadius = 20.0f;
    return FindNavDestination(character, from.position, 0.0f, kPickRadius, out, nullptr, 0.0f, false);
}

bool CharacterVariantE::IsLocationExcluded(const CharacterVariantE* character, const LocationRef& location) {
    // Squared distance, so locations within half a unit match.
    constexpr float kNearSquared = 0.25f;
    for (int32_t i = 0; i < character->excludedCount && i < kExcludedCapacity; ++i)
        if (DistanceSquared3(character->excludedLocations[i], location.position) <= kNearSquared) return true;
    return false;
}
