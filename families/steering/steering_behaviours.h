#pragma once

// The steering behaviours the modes blend (seek, align, corridor, separation, follow speed),
// the obstacle avoidance, the arrival test and the sensing query. Each is one replaceable
// entry; until the behaviours are built an entry answers the initialised output, no arrival
// and nothing sensed. Tests replace entries to drive the modes.

#include <cstdint>

#include "engine/world/transform.h"
#include "families/steering/steering_context.h"

class WorldEntity;
struct LocalPlayerRecord;

struct FamilyASteeringBehaviours {
    void (*avoidance)(FamilyAEntity* entity, SteeringContext* context, bool speedMatching,
                      SteeringOutput* out);
    void (*separation)(FamilyAEntity* entity, SteeringContext* context, float weight, float outer,
                       float inner, SteeringOutput* out);
    void (*seek)(FamilyAEntity* entity, SteeringContext* context, const Vec4& target, float angle,
                 float weight, SteeringOutput* out);
    void (*align)(FamilyAEntity* entity, SteeringContext* context, float angle, float weight,
                  SteeringOutput* out);
    void (*corridor)(FamilyAEntity* entity, SteeringContext* context, float inner, float outer,
                     SteeringOutput* out);
    void (*followSpeed)(FamilyAEntity* entity, SteeringContext* context, float distance, SteeringOutput* out);
    // True when the goal, `goalOffset` away, counts as reached.
    bool (*arrival)(FamilyAEntity* entity, SteeringContext* context, const Vec4& goalOffset);
    // The entity sensed (kind: 1 and 2 family A), or null.
    WorldEntity* (*sense)(FamilyAEntity* entity, SteeringContext* context, int32_t sources, int32_t* kind);
    void (*pathStep)(FamilyAEntity* entity, SteeringContext* context);
    // The entity's reaction to the local player coming near.
    void (*reactToApproach)(FamilyAEntity* entity, const LocalPlayerRecord* player);

    // The entries every mode uses.
    static FamilyASteeringBehaviours* Get();
    // Every entry back to its neutral answer.
    static void Reset();
};
