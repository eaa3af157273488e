#pragma once

// A character's locomotion: the movement request it was last given (an object to follow, a
// route, a location), the state of that request and the steps that carry the character
// toward it. States: 0 idle (arrived or never asked), 1 preparing, 2 moving, 3 stopped
// (possibly short of the goal), 4 failed or blocked. Tests set any state, its age, the
// radius and a block.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/navigation/locomotion_request.h"
#include "engine/navigation/move_settings.h"
#include "engine/navigation/route_ref.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"

struct LinkSample;

namespace Locomotion {

constexpr int32_t kIdle = 0;
constexpr int32_t kPreparing = 1;
constexpr int32_t kMoving = 2;
constexpr int32_t kStopped = 3;
constexpr int32_t kFailed = 4;

// What one request and its progress hold; tests read it.
struct Request {
    int32_t kind = 0;  // 0 none, 1 object, 2 route, 3 location
    const EngineObject* object = nullptr;
    const RouteRecord* route = nullptr;
    float routeStart = 0.0f;
    float routeEnd = 0.0f;
    float routeParamA = 0.0f;
    float routeParamB = 0.0f;
    LocationRef location;
    float within = 0.0f;  // arrival radius asked for, 0 for the locomotion's own
    MoveSettings settings;
    uint32_t serial = 0;  // requests issued so far
};

int32_t GetMoveState(const WorldEntity* entity);
GameTime GetStateTime(const WorldEntity* entity);
bool IsUnblocked(const WorldEntity* entity);
bool EndedShort(const WorldEntity* entity);
const float* GetRadius(const WorldEntity* entity);
float GetRemainingPathLength(const WorldEntity* entity);
int32_t GetCurrentMoveMode(const WorldEntity* entity);
// The flag a keep-near task sets when the character should walk in its own move mode rather
// than the engine's.
void SetMoveModeFlag(WorldEntity* entity, bool on);
bool GetMoveModeFlag(const WorldEntity* entity);
// The object the character stands in, with its state word, or null; the kind of it.
WorldEntity* GetContainingObject(const WorldEntity* entity);
uint64_t GetContainingKind(const WorldEntity* entity);
Vec4 GetGoalPosition(const WorldEntity* entity);
const Request* GetRequest(const WorldEntity* entity);

// The path a moving character follows, its points in the character's own frame (rotation,
// then position, turn them into the world). The stand-in walks straight: the character, then
// its goal.
struct Path {
    static constexpr int32_t kCapacity = 2;
    int32_t count = 0;
    Vec4 points[kCapacity];

    int32_t QueryCount() const { return count; }
    const Vec4& PointAt(int32_t index) const { return points[index]; }
};
// False, leaving out empty, while the character is not moving toward a goal.
bool GetCurrentPath(const WorldEntity* entity, Path* out);
// Whether the point lies on the route the character walks: within `radius` of its path in the
// ground plane. False while it walks none.
bool IsOnCurrentPath(const WorldEntity* entity, const Vec4& point, float radius);

void Stop(WorldEntity* entity, float blend, std::source_location loc = std::source_location::current());
void MoveToObject(WorldEntity* entity, const EngineObject* object, const MoveSettings& settings,
                  std::source_location loc = std::source_location::current());
void MoveAlongRoute(WorldEntity* entity, const RouteRecord* route, float start, float end, float paramA,
                    float paramB, const MoveSettings& settings,
                    std::source_location loc = std::source_location::current());
void MoveToLocation(WorldEntity* entity, const LocationRef& location, const MoveSettings& settings,
                    std::source_location loc = std::source_location::current());
void MoveToLocationWithin(WorldEntity* entity, const LocationRef& location, float radius,
                          const MoveSettings& settings,
                          std::source_location loc = std::source_location::current());
// The character's position along the route, when the route is the one it walks.
bool GetRouteProgress(const WorldEntity* entity, const RouteRecord* route, float* out);
// The position along the route nearest the character, written to out.
void ProjectOntoRoute(const WorldEntity* entity, const Vec4* direction, const RouteRecord* route, float end,
                      float paramA, float value, float paramB, float* out);

// Who carries a character's moves besides the locomotion's own walk: the game's movement,
// which takes every move asked of the locomotion (the goal it walks to and its settings) and
// answers whether it took it. Set once at start-up; null hands nothing on.
using MoveHandOff = bool (*)(WorldEntity* entity, const Vec4& goal, const MoveSettings& settings);
void SetMoveHandOff(MoveHandOff handOff);

// What the steps of the run did: moves asked, the distance they carried characters, and how
// many characters were carried more than a metre. The run's "locomotion" line says the same.
struct LocomotionRunTotals {
    uint64_t requests;
    double metres;
    uint64_t farMovers;
    uint64_t linkSteps;  // steps that asked a support object's link
    uint64_t handedOff;  // moves the game's movement took
};
LocomotionRunTotals GetRunTotals();
// How many of the far movers were of the team: the run's line names each team that had one.
uint64_t FarMoversOfTeam(uint8_t team);
void ResetRunTotals();

// Carries the character toward its goal for dt seconds at the speed of its move mode. When
// the character holds a support object with a locomotion link, the link is asked first (its
// request, targets and speeds; the request's rate scales the step) and told afterwards how
// far along the travel the step got.
void Step(WorldEntity* entity, float dt);
// The same with the speed scaled by `rate`, the link left alone; the travel so far, its
// length and the position reached go to `sample` when given.
void StepWithRate(WorldEntity* entity, float dt, float rate, LinkSample* sample);
// What the link answered the character's last linked step, with the number of such steps.
struct LinkStepRecord {
    uint32_t steps = 0;
    LocomotionRequest request;
    LocomotionMoveTarget moveTarget;
    LocomotionStartTarget startTarget;
    uint8_t accepted = 0;
    float speedScale = 0.0f;
    float cornerSpeed = 0.0f;
};
// False, out holding no steps, while no step of the character asked a link.
bool GetLinkStep(const WorldEntity* entity, LinkStepRecord* out);
// What the character's last step carried it by, per second: zero when the step found it
// standing, blocked or arrived already.
Vec4 GetStepVelocity(const WorldEntity* entity);
// Drops what is kept for the entity.
void Forget(const WorldEntity* entity);

// ---- turning on the spot ----
// What a turn asks: the rotation to reach, a blend time and the engine's request index.
struct TurnRequest {
    Quat rotation;
    float blend = 0.0f;
    int32_t index = -1;
};
// What IsFacingRotation compares: a rotation, a tolerance in radians (0: the engine's own)
// and the entity's state level.
struct FacingQuery {
    Quat rotation;
    float tolerance = 0.0f;
    int32_t level = 0;
};
// The engine's facing tolerance, in radians.
constexpr float kFacingTolerance = 0.0873f;
// How fast a turn goes, in radians a second: the entity is busy for the turn's angle at this
// rate.
constexpr float kTurnRate = 3.1415927f;
// Turns the entity about the vertical axis toward the horizontal direction; the stand-in
// takes the rotation at once and stays busy (Entity::IsBusy) for the turn's span.
void TurnTo(WorldEntity* entity, const Vec4& direction, int32_t index,
            std::source_location loc = std::source_location::current());
// The same toward the rotation of a transform's frame, with the request's blend.
void TurnToTransform(WorldEntity* entity, const Transform& transform, const TurnRequest& request,
                     std::source_location loc = std::source_location::current());
// Whether the entity's forward axis lies within the tolerance of the rotation's, in the ground
// plane.
bool IsFacingRotation(const WorldEntity* entity, const FacingQuery& query);
// Starts or replaces the entity's movement toward the position.
void MoveTowards(WorldEntity* entity, const Vec4& position, const MoveSettings& settings,
                 std::source_location loc = std::source_location::current());
// Turns asked so far, for tests.
uint32_t TurnCount(const WorldEntity* entity);

// For tests and the engine's own steps.
// While set, the entity counts as turning whatever its last turn's span.
void SetTurning(WorldEntity* entity, bool turning);
void SetMoveState(WorldEntity* entity, int32_t state, bool endedShort = false);
void SetStateSince(WorldEntity* entity, GameTime since);
void SetRadius(WorldEntity* entity, float radius);
void SetBlocked(WorldEntity* entity, bool blocked);
void SetContainingObject(WorldEntity* entity, WorldEntity* object, uint64_t kind);
// The movement style the character's animation moves in (0: none); the blend is the engine's.
uint64_t GetStyle(const WorldEntity* entity);
void SetStyle(WorldEntity* entity, uint64_t style, int32_t blend);

}  // namespace Locomotion

namespace Entity {

// The engine's busy test: true while a turn of the locomotion is under way (the level is the
// engine's; every level answers alike here).
bool IsBusy(const WorldEntity* entity, int32_t level);
// The engine's state flag E: set while the engine holds the entity in a scripted stance.
bool QueryStateFlagE(const WorldEntity* entity);
void SetStateFlagE(WorldEntity* entity, bool on);
// The engine's turn-action flag byte: set while the engine wants the entity's item action kept
// going through a turn, whatever the turn's own request says.
bool QueryTurnActionFlag(const WorldEntity* entity);
void SetTurnActionFlag(WorldEntity* entity, bool on);
// The entity's state level as the engine reports it (0 unless set).
int32_t QueryStateLevel(const WorldEntity* entity);
void SetStateLevel(WorldEntity* entity, int32_t level);

}  // namespace Entity

namespace NavAgent {

// The radius the entity's navigation agent keeps (the locomotion's radius); reading it
// keeps nothing for an entity that never moved.
float GetRadius(const WorldEntity* entity);

}  // namespace NavAgent
