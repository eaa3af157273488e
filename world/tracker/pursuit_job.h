#pragma once

// The pursuit job: for one pursuing character and the entity it is after, whether a straight
// ray reaches the goal, the navigation path there, how it compares with the straight line and
// the point along it to head for. The answers go into the record's result; the tracker keeps
// the finished results in a ring that the queries below read, newest first. Also the step
// cost that the path search asks of the tracker.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "world/tracker/tracker_records.h"

class CharacterTracker;

// The tuning of the job: the margin added to the pursuer's radius and to the start offset,
// the margin of the rays' reach, the tolerance of a ray's arrival, and the path length below
// which a found path is searched again with the extended search.
constexpr float PursuitRadiusMargin = 0.5f;
constexpr float PursuitReachMargin = 0.25f;
constexpr float NavRayTolerance = 0.05f;
constexpr float PursuitShortPathLength = 6.0f;

// A volume a pursuit path avoids: a sphere in the navigation region's space.
struct AvoidVolume {
    Vec4 centre;
    float radius;
};

// What the path search hands the pursuit cost: bit 1 of `flags` turns avoidance on and
// flags >> 2 is the number of volumes (at most 16).
struct PursuitPathContext {
    static constexpr int32_t kMaxVolumes = 16;

    uint8_t flags;
    AvoidVolume volumes[kMaxVolumes];
};

constexpr float AvoidVolumeDistance = 0.5f;
constexpr float AvoidVolumePenalty = 10.0f;

// The step's length, plus one penalty when the step comes within AvoidVolumeDistance of an
// avoided volume. `region` is the region's transform (null: world space); `ignored` is
// passed through by the path search and not read.
float PursuitPathCost(const void* context, const void* region, const void* ignored, const Vec4* from,
                      const Vec4* to);
// The form the path search calls, under kPathSearchCostKey.
float PursuitPathStepCost(const void* context, const void* region, const Vec4* from, const Vec4* to);

// The filters of the job's two rays: the first lets only the filter's own entity through, so
// that a ray asked for the target is not stopped by the target; the second lets characters
// through as well, so only the level stops it.
bool PursuitRayBlocksButOwner(const EntityHandle& owner, const WorldEntity* obstacle);
bool PursuitRayBlocksLevelOnly(const EntityHandle& owner, const WorldEntity* obstacle);

// The entry handed to the job system: the record's address as the argument.
void RunPursuitJob(uint64_t record);
// Fills record->result; bit 0 of its flags stays clear when the pair cannot be evaluated.
void ComputePursuit(CharacterTracker* tracker, PursuitRecord* record);

// The newest kept result of the pair, copied to out when given; false when the pursuer has
// no character snapshot or the ring holds none. Each takes the pursuit lock shared.
bool FindPursuitResult(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                       PursuitResult* out);
// The same with the target the pursuer's snapshot names.
bool FindPursuitResultForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer, PursuitResult* out);
// The direction the pair's path ends in (unit, from its second-to-last point to its last; zero
// when they nearly coincide); false without a produced path of at least two points.
bool PursuitEndDirection(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                         Vec4* out);
bool PursuitEndDirectionForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer, Vec4* out);
// The pair's follow point; false unless the pursuer has a snapshot and the result has one.
bool PursuitFollowPoint(CharacterTracker* tracker, const EntityHandle& pursuer, const EntityHandle& target,
                        Vec4* out);
bool PursuitFollowPointForSnapshot(CharacterTracker* tracker, const EntityHandle& pursuer, Vec4* out);
