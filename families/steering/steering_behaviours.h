#pragma once

// The steering behaviours the modes blend: seek (head for a point), align (turn toward the
// wanted direction), corridor (stay near a line), separation (keep clear of neighbours and
// match their pace) and follow speed (keep pace with the followed entity along the route).
// Each is a pure function of the context and its arguments, apart from debug drawing, and
// writes only the output fields it names.
//
// The modes reach them, and the obstacle avoidance, arrival test, sensing query, path step and
// approach reaction, through one replaceable table, so tests can drive a mode with answers of
// their own. The avoidance, the arrival test and the path step answer neutrally (no force, no
// arrival, nothing done).

#include <cstdint>

#include "engine/world/transform.h"
#include "families/steering/steering_context.h"

class WorldEntity;
class FamilyAMotionRecord;
struct LocalPlayerRecord;

void SteerSeek(SteeringOutput* out, const SteeringContext* context, const FamilyAMotionRecord* record,
               const Vec4& goal, float angle, float weight);
void SteerAlign(SteeringOutput* out, const SteeringContext* context, float angle, float weight);
void SteerCorridor(SteeringOutput* out, const SteeringContext* context, const Vec4& linePoint,
                   const Vec4& lineDirection, float inner, float outer, float weight);
// Over the neighbours of the second group. With `outerBandOff` the band between the inner and
// the outer radius pushes nothing (every caller passes false).
void SteerSeparation(SteeringOutput* out, const SteeringContext* context, float outer, float inner,
                     bool outerBandOff, float weight);
void SteerFollowSpeed(SteeringOutput* out, const SteeringContext* context, const WorldEntity* followed,
                      float routeDistance, float nearDistance, float farDistance, float low, float high,
                      float weight);

struct FamilyASteeringBehaviours {
    void (*avoidance)(FamilyAEntity* entity, SteeringContext* context, bool speedMatching,
                      SteeringOutput* out);
    void (*separation)(FamilyAEntity* entity, SteeringContext* context, float weight, float outer,
                       float inner, SteeringOutput* out);
    void (*seek)(FamilyAEntity* entity, SteeringContext* context, const Vec4& target, float angle,
                 float weight, SteeringOutput* out);
    void (*align)(FamilyAEntity* entity, SteeringContext* context, float angle, float weight,
                  SteeringOutput* out);
    // Along the context's corridor line, with the tuning's corridor weight.
    void (*corridor)(FamilyAEntity* entity, SteeringContext* context, float inner, float outer,
                     SteeringOutput* out);
    // Toward the motion record's target entity, `distance` along the route, with the tuning's
    // follow values.
    void (*followSpeed)(FamilyAEntity* entity, SteeringContext* context, float distance, SteeringOutput* out);
    // True when the goal, `goalOffset` away, counts as reached.
    bool (*arrival)(FamilyAEntity* entity, SteeringContext* context, const Vec4& goalOffset);
    // The entity sensed and its kind (1: the engine's actor type, 4: family A, 2: other), or
    // null.
    WorldEntity* (*sense)(FamilyAEntity* entity, SteeringContext* context, int32_t sources, int32_t* kind);
    void (*pathStep)(FamilyAEntity* entity, SteeringContext* context);
    // The entity's reaction to the local player coming near.
    void (*reactToApproach)(FamilyAEntity* entity, const LocalPlayerRecord* player);

    // The entries every mode uses.
    static FamilyASteeringBehaviours* Get();
    // Every entry back to the built behaviour.
    static void Reset();
};
