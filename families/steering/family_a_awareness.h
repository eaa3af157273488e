#pragma once

// What a family-A entity notices around it: the nearest entity inside an elliptical view area
// in front of it (from the player, every world entity or its neighbour list), the sighting and
// lost events of the player, the reaction to another mover coming near, and the developers'
// picture of its goal and arrival area.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

class FamilyAEntity;
struct FamilyAGatherList;
struct LocalPlayerRecord;
struct SteeringContext;

struct SenseQuery {
    static constexpr uint32_t kPlayerKind = 1;
    static constexpr uint32_t kOtherKind = 2;
    static constexpr uint32_t kFamilyAKind = 4;

    // Map a local offset onto the unit circle: x over the side radius, z over the forward one.
    Vec4 rows[3];
    Vec4 extra;
    Vec4 origin;
    Quat rotation;
    // The ellipse's centre lies this far ahead of the origin, which sits at its rear focus when
    // the forward radius is the larger.
    Vec4 focus;
    Vec4 bestPosition;
    // The best normalised squared distance; the border (1.0) itself is never chosen.
    Vec4 bestDistance;
    WorldEntity* best;
    uint32_t bestKind;
};

namespace FamilyAAwareness {

// The two named events of the player coming into and going out of view.
constexpr uint64_t kPlayerSighted = 0x82ffd13e26a0e2b5;
constexpr uint64_t kPlayerLost = 0xab9055beb8f2e12b;
// A reaction's watch stamp must be this old (1500 s) before a standing entity reacts.
constexpr int64_t kReactionWatch = 0x5dc00000000;
// Within this distance a mover coming closer makes the entity step aside; within the second a
// standing entity turns toward it.
constexpr float kCloseDistance = 1.5f;
constexpr float kStandingDistance = 3.0f;

}  // namespace FamilyAAwareness

// Sources: bit 0 the player's entity, bit 1 every world entity, bit 2 the neighbour list (both
// groups).
void SenseNearest(SenseQuery* query, const Transform& transform, float forwardRadius, float sideRadius,
                  int32_t sources, const FamilyAGatherList* neighbours, bool draw);
void SenseCandidate(SenseQuery* query, const EntityHandle& handle, bool draw);
// The approach reaction toward another mover at `otherPosition` moving with `otherVelocity`.
void ReactToApproach(FamilyAEntity* entity, const Vec4& otherPosition, const Vec4& otherVelocity);
void DrawGoalOverlay(const FamilyAEntity* entity, const SteeringContext* context);

// The steering table's entries: free steering's sensing over the context's neighbours, and the
// approach reaction to the local player.
WorldEntity* SenseForSteering(FamilyAEntity* entity, SteeringContext* context, int32_t sources,
                              int32_t* kind);
void ReactToLocalPlayer(FamilyAEntity* entity, const LocalPlayerRecord* player);
