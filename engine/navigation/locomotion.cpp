/*
 * Keeps a movement state for each entity and walks it in a straight line towards the goal of its
 * latest request. The Move functions fill a request and pass it to Issue, which makes the entity
 * moving; Step then advances it until StepWithRate makes it idle on arrival or failed when
 * blocked. Turns take effect on the rotation at once, and a timer keeps the entity busy for as
 * long as the turn would last. One mutex guards all states and run totals, and calls out to the
 * hand-off or a link are made without it, since they may read the locomotion again.
 */
#include "engine/navigation/locomotion.h"

#include "engine/navigation/locomotion_mode.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/core/run_summary.h"
#include "engine/interaction/support_object.h"
#include "engine/navigation/locomotion_link.h"

#include "engine/world/entity_now.h"
#include "engine/world/vector_math.h"

namespace Locomotion {
namespace {

// Speeds by move mode (0 walk, 1 jog, 2 run), in units a second.
constexpr float kSpeeds[3] = {1.5f, 3.0f, 5.0f};
// Also the distance at which a request counts as arrived when it brings no distance of its own.
constexpr float kDefaultRadius = 0.5f;

// Everything kept about one entity. The defaults matter: they are what Read answers for an entity
// that has no state yet, namely idle, not blocked, and with the default radius.
struct State {
    Request request;
    int32_t moveState = kIdle;
    GameTime since = 0;
    float radius = kDefaultRadius;
    bool endedShort = false;
    bool blocked = false;
    float routePosition = 0.0f;
    WorldEntity* containing = nullptr;
    uint64_t containingKind = 0;
    // IsBusy answers true until this time, or for as long as turningForced is set.
    GameTime turnEnds = 0;
    uint32_t turns = 0;
    bool turningForced = false;
    bool stateFlagE = false;
    uint8_t turnActionFlag = 0;
    int32_t stateLevel = 0;
    float moved = 0.0f;      // how far its steps have carried it
    float travelled = 0.0f;  // how far along the current request
    LinkStepRecord link;
    Vec4 stepVelocity{};  // what its last step carried it by, a second
    uint64_t style = 0;
    bool moveModeFlag = false;
};

// What the run's steps did, under the lock.
struct RunTotals {
    uint64_t requests = 0;
    double metres = 0.0;
    uint64_t farMovers = 0;
    uint64_t farMoversByTeam[256] = {};
    uint64_t linkSteps = 0;
    uint64_t handedOff = 0;
};
RunTotals g_totals;

// Not recursive. Read and the public functions take it themselves, so code that already holds it
// must use StateOf and GoalOf and must not call them.
std::mutex g_mutex;
// Keyed by the entity's id, which no later entity takes again.
std::unordered_map<int32_t, State>& States() {
    static auto* states = new std::unordered_map<int32_t, State>;
    // An unordered map keeps its elements in place when it grows, so a State reference, or a
    // pointer handed out by GetRequest or GetRadius, stays good until Forget erases the entity.
    return *states;
}

// Creates a default state on first use. The caller holds the lock.
State& StateOf(const WorldEntity* entity) {
    return States()[entity->id];
}

// Looks without creating a state, and returns the callback's result by value. The callback runs
// under the lock, so it must not call anything that takes the lock again.
template <typename F>
auto Read(const WorldEntity* entity, F read) {
    const std::lock_guard hold(g_mutex);
    const auto found = States().find(entity->id);
    static const State kNone{};
    return read(found != States().end() ? found->second : kNone);
}

// Restarts the state's clock even when the entity is already in that state, so a new request
// during a move counts from its own start.
void Enter(State& state, const WorldEntity* entity, int32_t moveState) {
    state.moveState = moveState;
    state.since = NowOf(entity);
}

// Declared ahead because Issue needs the goal and GoalOf follows it.
Vec4 GoalOf(const State& state, const WorldEntity* entity);

MoveHandOff g_handOff = nullptr;

// The common end of the Move functions: replaces the current request, makes the entity moving and
// offers the move to the hand-off, if one is set. The state is complete before the hand-off is
// called, so whatever reads it from there sees the new request.
void Issue(WorldEntity* entity, Request request) {
    Vec4 goal;
    MoveHandOff handOff = nullptr;
    {
        const std::lock_guard hold(g_mutex);
        State& state = StateOf(entity);
        // The serial carries on from the replaced request, whatever the new one came with, so two
        // successive requests can be told apart even when they are otherwise equal.
        request.serial = state.request.serial + 1;
        ++g_totals.requests;
        state.request = request;
        state.endedShort = false;
        state.travelled = 0.0f;
        state.routePosition = request.routeStart;
        Enter(state, entity, kMoving);
        goal = GoalOf(state, entity);
        // The goal and the function pointer are copied under the lock for use after it is
        // released.
        handOff = g_handOff;
    }
    // Outside the lock: the game's movement reads the locomotion while it takes the move.
    if (handOff != nullptr && handOff(entity, goal, request.settings)) {
        // Counted only when the hand-off accepted the move. The request stays recorded and the
        // entity stays moving either way.
        const std::lock_guard hold(g_mutex);
        ++g_totals.handedOff;
    }
}

// Worked out on each call, so a request for an object follows the object as it moves. The object
// or route must therefore outlive the request, including after arrival, because arriving does not
// clear the request's kind. Without a target the goal is the entity's own position, which the next
// step treats as reached.
Vec4 GoalOf(const State& state, const WorldEntity* entity) {
    const Request& r = state.request;
    switch (r.kind) {
        case 1: {
            return r.object != nullptr ? r.object->position : entity->transform.position;
        }
        case 2:
            return r.route != nullptr ? RouteRecord::PointAt(r.route, r.routeEnd)
                                      : entity->transform.position;
        case 3:
            return LocationRef::GetPosition(r.location);
        default:
            return entity->transform.position;
    }
}

float Distance(const Vec4& a, const Vec4& b) {
    return std::sqrt(DistanceSquared3(a, b));
}

constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};
// Compared with squared lengths, so it stands for a length of 0.0001.
constexpr float kFlatEpsilon = 1.0e-8f;

// The horizontal forward axis of a rotation, unit length; +z when it points straight up.
Vec4 FlatForward(const Quat& rotation) {
    Transform frame{};
    frame.rotation = rotation;
    Vec4 forward = Transform::Rotate(&frame, kForward);
    forward.y = 0.0f;
    forward.w = 0.0f;
    const float squared = Dot3(forward, forward);
    // Written as a negated comparison so that a NaN length also falls back to +z.
    if (!(squared > kFlatEpsilon)) return kForward;
    return forward * (1.0f / std::sqrt(squared));
}

float AngleBetween(const Vec4& a, const Vec4& b) {
    // Rounding can carry the dot product of two unit vectors just past 1 or -1, where acos gives
    // NaN.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, Dot3(a, b)));
    return std::acos(cosine);
}

// The caller holds the lock.
void StartTurn(WorldEntity* entity, const Quat& rotation) {
    State& state = StateOf(entity);
    // Measured before the rotation is overwritten below; afterwards the angle would be zero and
    // the turn would take no time.
    const float angle = AngleBetween(FlatForward(entity->transform.rotation), FlatForward(rotation));
    entity->transform.rotation = rotation;
    state.turnEnds = NowOf(entity) + SecondsToClockTicks(angle / kTurnRate);
    ++state.turns;
}

// A character counts among the far movers once its steps have carried it a metre.
constexpr float kFarMove = 1.0f;

// Adds a step to the entity's totals and the run's, and counts the entity as a far mover on the
// one step that crosses the metre. From 0.75 a step of 0.5 reaches 1.25 and counts; on the next
// step wasNear is false and nothing more is added.
void CountMoved(State& state, const WorldEntity* entity, float length) {
    const bool wasNear = state.moved <= kFarMove;
    state.moved += length;
    state.travelled += length;
    g_totals.metres += length;
    if (!wasNear || state.moved <= kFarMove) return;
    ++g_totals.farMovers;
    ++g_totals.farMoversByTeam[entity->team];
}

// "(team 3: 1, team 5: 2)" for the teams that had far movers; empty when none had.
std::string FarMoverTeams() {
    std::string teams;
    for (int32_t team = 0; team < 256; ++team) {
        if (g_totals.farMoversByTeam[team] == 0) continue;
        // The first team opens the bracket and later ones follow a comma; the bracket is closed on
        // return only if there was a team. The caller holds the lock.
        teams += (teams.empty() ? " (team " : ", team ") + std::to_string(team) + ": " +
                 std::to_string(g_totals.farMoversByTeam[team]);
    }
    return teams.empty() ? teams : teams + ")";
}

// Nothing in a run that asked no move (the engine's own tests).
std::string DescribeRun() {
    const std::lock_guard hold(g_mutex);
    if (g_totals.requests == 0 && g_totals.linkSteps == 0) return {};
    char head[96];
    std::snprintf(head, sizeof(head), "%" PRIu64 " moves asked, %.1f m moved, %" PRIu64 " movers past 1 m",
                  g_totals.requests, g_totals.metres, g_totals.farMovers);
    char tail[96];
    std::snprintf(tail, sizeof(tail), "; %" PRIu64 " handed to the movement, %" PRIu64 " link steps",
                  g_totals.handedOff, g_totals.linkSteps);
    return head + FarMoverTeams() + tail;
}

// A static object, so the summary is registered during start-up without a call from elsewhere.
const RunSummary::Registration kLocomotionSummary{"locomotion", &DescribeRun};

}  // namespace

void SetMoveHandOff(MoveHandOff handOff) {
    const std::lock_guard hold(g_mutex);
    // Applies to requests issued from now on. An Issue already past its locked part may still call
    // the previous function.
    g_handOff = handOff;
}

LocomotionRunTotals GetRunTotals() {
    const std::lock_guard hold(g_mutex);
    return {g_totals.requests, g_totals.metres, g_totals.farMovers, g_totals.linkSteps, g_totals.handedOff};
}

uint64_t FarMoversOfTeam(uint8_t team) {
    const std::lock_guard hold(g_mutex);
    return g_totals.farMoversByTeam[team];
}

void ResetRunTotals() {
    const std::lock_guard hold(g_mutex);
    // Clears only the run's totals. Each entity keeps its own distance, so one already past a
    // metre is not counted as a far mover again.
    g_totals = RunTotals{};
}

uint64_t GetStyle(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.style; });
}

void SetStyle(WorldEntity* entity, uint64_t style, int32_t /*blend*/) {
    const std::lock_guard hold(g_mutex);
    StateOf(entity).style = style;
}

int32_t GetMoveState(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.moveState; });
}

GameTime GetStateTime(const WorldEntity* entity) {
    // An entity without a state has a start time of 0, so its answer is the whole of its current
    // clock.
    const GameTime since = Read(entity, [](const State& s) { return s.since; });
    return NowOf(entity) - since;
}

bool IsUnblocked(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return !s.blocked; });
}

bool EndedShort(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.endedShort; });
}

const float* GetRadius(const WorldEntity* entity) {
    const std::lock_guard hold(g_mutex);
    // Points into the entity's state, creating it if needed, so it shows later SetRadius calls and
    // must not be used after Forget. NavAgent::GetRadius gives a copy instead and creates nothing.
    return &StateOf(entity).radius;
}

float GetRemainingPathLength(const WorldEntity* entity) {
    const std::lock_guard hold(g_mutex);
    const State& state = StateOf(entity);
    if (state.moveState != kMoving) return 0.0f;
    // The straight distance to the goal itself; the arrival distance is not taken off.
    return Distance(entity->transform.position, GoalOf(state, entity));
}

// The path is the straight line to the goal in the entity's own frame: the first point is the
// origin and the second is the goal as seen from the entity. When the entity is not moving, *out
// is an empty path and the answer is false.
bool GetCurrentPath(const WorldEntity* entity, Path* out) {
    *out = Path{};
    const std::lock_guard hold(g_mutex);
    const State& state = StateOf(entity);
    if (state.moveState != kMoving) return false;
    const Vec4 toGoal = GoalOf(state, entity) - entity->transform.position;
    out->count = 2;
    out->points[0] = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    out->points[1] = Transform::InverseRotate(&entity->transform, toGoal);
    out->points[1].w = 1.0f;
    return true;
}

bool IsOnCurrentPath(const WorldEntity* entity, const Vec4& point, float radius) {
    Path path;
    if (entity == nullptr || !GetCurrentPath(entity, &path)) return false;
    // The path's points are relative to the entity, so they are rotated and moved back into the
    // world before the test. GetCurrentPath has released the lock by now.
    Vec4 from = Transform::Rotate(&entity->transform, path.points[0]) + entity->transform.position;
    for (int32_t i = 1; i < path.count; ++i) {
        const Vec4 to = Transform::Rotate(&entity->transform, path.points[i]) + entity->transform.position;
        if (HorizontalSegmentDistanceSquared(point, from, to) <= radius * radius) return true;
        from = to;
    }
    return false;
}

int32_t GetCurrentMoveMode(const WorldEntity* entity) {
    // Answers 0 when not moving, which is also the walk mode, so the mode alone does not tell the
    // two apart.
    return Read(entity,
                [](const State& s) { return s.moveState == kMoving ? s.request.settings.moveMode : 0; });
}

WorldEntity* GetContainingObject(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.containing; });
}

uint64_t GetContainingKind(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.containingKind; });
}

Vec4 GetGoalPosition(const WorldEntity* entity) {
    const std::lock_guard hold(g_mutex);
    return GoalOf(StateOf(entity), entity);
}

const Request* GetRequest(const WorldEntity* entity) {
    const std::lock_guard hold(g_mutex);
    // A pointer into the live state: a later request for the same entity changes what it shows.
    return &StateOf(entity).request;
}

void Stop(WorldEntity* entity, float /*blend*/, std::source_location /*loc*/) {
    const std::lock_guard hold(g_mutex);
    State& state = StateOf(entity);
    // Clearing the kind makes the entity's own position its goal and ends GetRouteProgress's
    // answers. The other fields stay, including the serial the next request counts on from.
    state.request.kind = 0;
    Enter(state, entity, kIdle);
}

void MoveToObject(WorldEntity* entity, const EngineObject* object, const MoveSettings& settings,
                  std::source_location) {
    Request request;
    request.kind = 1;
    request.object = object;
    request.settings = settings;
    Issue(entity, request);
}

void MoveAlongRoute(WorldEntity* entity, const RouteRecord* route, float start, float end, float paramA,
                    float paramB, const MoveSettings& settings, std::source_location) {
    Request request;
    request.kind = 2;
    request.route = route;
    request.routeStart = start;
    request.routeEnd = end;
    request.routeParamA = paramA;
    request.routeParamB = paramB;
    request.settings = settings;
    Issue(entity, request);
}

void MoveToLocation(WorldEntity* entity, const LocationRef& location, const MoveSettings& settings,
                    std::source_location) {
    Request request;
    request.kind = 3;
    request.location = location;
    request.settings = settings;
    Issue(entity, request);
}

void MoveToLocationWithin(WorldEntity* entity, const LocationRef& location, float radius,
                          const MoveSettings& settings, std::source_location) {
    Request request;
    request.kind = 3;
    request.location = location;
    // A distance above zero replaces the entity's radius in the arrival test, for this request
    // only.
    request.within = radius;
    request.settings = settings;
    Issue(entity, request);
}

bool GetRouteProgress(const WorldEntity* entity, const RouteRecord* route, float* out) {
    const std::lock_guard hold(g_mutex);
    const State& state = StateOf(entity);
    // Answers only for the route of the current request. That still holds after arrival, when the
    // position is the route's end, but no longer after Stop or a request of another kind.
    if (route == nullptr || state.request.kind != 2 || state.request.route != route) return false;
    *out = state.routePosition;
    return true;
}

void ProjectOntoRoute(const WorldEntity* entity, const Vec4* /*direction*/, const RouteRecord* route,
                      float /*end*/, float /*paramA*/, float /*value*/, float /*paramB*/, float* out) {
    // Without points *out keeps the caller's value.
    if (route == nullptr || route->pointCount <= 0) return;
    // The nearest route point by distance; positions are whole at the points.
    int32_t best = 0;
    for (int32_t i = 1; i < route->pointCount; ++i) {
        // A strict comparison, so of two equally near points the earlier one stays.
        if (DistanceSquared3(route->points[i], entity->transform.position) <
            DistanceSquared3(route->points[best], entity->transform.position))
            best = i;
    }
    *out = static_cast<float>(best);
}

namespace {

// What the link answers before a step; asked outside the lock, since the link answers from
// the game's movement, which reads the locomotion in turn.
LinkStepRecord AskLink(LocomotionLink* link, WorldEntity* entity, const Vec4& goal) {
    LinkStepRecord record;
    // Comes first, because the provider it names decides which target is asked for next.
    link->FillRequest(&record.request);
    if (record.request.provider == LocomotionRequest::kMoveTargetProvider)
        link->MoveTargetFor(&record.moveTarget, entity, 0.0f);
    if (record.request.provider == LocomotionRequest::kStartTargetProvider) {
        const LocomotionStartRecord start{record.request.direction};
        link->StartTargetFor(&record.startTarget, entity, &start, 0.0f);
        if (record.startTarget.start != 0) link->startFlag = 1;
    }
    record.accepted = link->TakesTarget(0.0f, true, goal) ? 1 : 0;
    record.speedScale = link->SpeedScale();
    return record;
}

// The straight walk takes its corners at any speed.
class StraightWalkSpeeds : public LocomotionSpeedQuery {
public:
    float SpeedAt(const Vec4& /*point*/) const override { return -1.0f; }
};

}  // namespace

// Steps an entity, with its link if it has one. The link is asked before the step, since its rate
// shapes the stride, and receives a sample of the result afterwards. Without a link the step runs
// at the plain rate and nothing is recorded.
void Step(WorldEntity* entity, float dt) {
    LocomotionLink* link = SupportObject::FindLink(entity);
    if (link == nullptr) {
        StepWithRate(entity, dt, 1.0f, nullptr);
        return;
    }
    const bool moving = GetMoveState(entity) == kMoving;
    LinkStepRecord record =
        AskLink(link, entity, moving ? GetGoalPosition(entity) : entity->transform.position);
    record.cornerSpeed = link->CornerSpeed(record.speedScale, StraightWalkSpeeds{});
    // The request's rate is the stride's: a step matched to the path's end is shorter or longer.
    const float rate = record.request.rate > 0.0f ? record.request.rate : 1.0f;
    // A missing or negative rate has become 1 above, so a link that sets none leaves the speed as
    // it is.
    LinkSample sample;
    StepWithRate(entity, dt, rate, &sample);
    // The whole stored record is replaced below, so the count is carried over from the old one
    // here. The first step stores 1, which is how GetLinkStep knows that there has been one.
    record.steps = Read(entity, [](const State& state) { return state.link.steps; }) + 1;
    // Called before the lock is taken, for the same reason as in AskLink.
    link->TakeSample(sample);
    const std::lock_guard hold(g_mutex);
    StateOf(entity).link = record;
    ++g_totals.linkSteps;
}

bool GetLinkStep(const WorldEntity* entity, LinkStepRecord* out) {
    *out = Read(entity, [](const State& state) { return state.link; });
    // *out is written in either case; before the first link step it is a default record.
    return out->steps > 0;
}

void StepWithRate(WorldEntity* entity, float dt, float rate, LinkSample* sample) {
    const std::lock_guard hold(g_mutex);
    State& state = StateOf(entity);
    if (sample != nullptr) {
        *sample = LinkSample{state.travelled, state.travelled, entity->transform.position};
    }
    // Cleared first, so each way out that does not move the entity leaves a velocity of zero.
    state.stepVelocity = Vec4{};
    // Blocking turns a running move into a failed one and leaves any other state alone.
    if (state.blocked) {
        if (state.moveState == kMoving) Enter(state, entity, kFailed);
        return;
    }
    if (state.moveState != kMoving) return;
    const Vec4 goal = GoalOf(state, entity);
    const float arrival = state.request.within > 0.0f ? state.request.within : state.radius;
    Vec4& position = entity->transform.position;
    const float distance = Distance(position, goal);
    const int32_t mode = state.request.settings.moveMode;
    // A mode outside the table takes its nearest end: -1 walks at 1.5 and 7 runs at 5.
    const float speed = kSpeeds[mode < 0 ? 0 : (mode > 2 ? 2 : mode)] * rate;
    const float stepLength = speed * dt;
    // The second test stops the entity from overshooting and swinging back and forth around a goal
    // that one step would pass.
    if (distance <= arrival || distance <= stepLength) {
        if (distance > arrival) {
            // The last step may be shorter than a full one, so the velocity comes from the
            // distance really covered: 0.8 in a dt of 0.2 is 4 a second, even when running at 5.
            if (dt > 0.0f) state.stepVelocity = (goal - position) * (1.0f / dt);
            state.stepVelocity.w = 0.0f;
            position = Vec4{goal.x, goal.y, goal.z, position.w};
            CountMoved(state, entity, distance);
        }
        // The entity may stop an arrival distance short of the end, so the progress is set to the
        // end here and not left at its last estimate.
        if (state.request.kind == 2) state.routePosition = state.request.routeEnd;
        Enter(state, entity, kIdle);
        // Both distances are equal, which tells the link that nothing of the path is left.
        if (sample != nullptr) *sample = LinkSample{state.travelled, state.travelled, position};
        return;
    }
    const Vec4 direction = (goal - position) * (1.0f / distance);
    position = position + direction * stepLength;
    state.stepVelocity = Vec4{direction.x * speed, direction.y * speed, direction.z * speed, 0.0f};
    CountMoved(state, entity, stepLength);
    if (state.request.kind == 2 && state.request.route != nullptr && state.request.route->pointCount > 1) {
        const float total = state.request.routeEnd - state.request.routeStart;
        state.routePosition += total * (stepLength / (distance + stepLength));
    }
    // The second value is the distance covered plus what is left. For a fixed goal 2 away and a
    // first step of 0.3 the pair is 0.3 and 2, and the second value stays 2 while the first grows.
    if (sample != nullptr)
        *sample = LinkSample{state.travelled, state.travelled + distance - stepLength, position};
}

Vec4 GetStepVelocity(const WorldEntity* entity) {
    return Read(entity, [](const State& state) { return state.stepVelocity; });
}

void TurnTo(WorldEntity* entity, const Vec4& direction, int32_t /*index*/, std::source_location) {
    Vec4 flat{direction.x, 0.0f, direction.z, 0.0f};
    // A direction that is almost vertical has no heading, so the entity keeps its present one.
    // This still goes through StartTurn and counts as a turn.
    if (!(Dot3(flat, flat) > kFlatEpsilon)) flat = FlatForward(entity->transform.rotation);
    Quat rotation;
    Quat::FromDirection(&rotation, flat, kUp, Quat::kAboutUp);
    // Taken only for StartTurn, which expects its caller to hold it.
    const std::lock_guard hold(g_mutex);
    StartTurn(entity, rotation);
}

void TurnToTransform(WorldEntity* entity, const Transform& transform, const TurnRequest& /*request*/,
                     std::source_location) {
    const std::lock_guard hold(g_mutex);
    // The rotation is taken whole, including any tilt, unlike TurnTo, which turns about the up
    // axis. The turn's duration still comes from the horizontal angle alone.
    StartTurn(entity, transform.rotation);
}

bool IsFacingRotation(const WorldEntity* entity, const FacingQuery& query) {
    const float tolerance = query.tolerance > 0.0f ? query.tolerance : kFacingTolerance;
    // Compares headings only and ignores pitch and roll. Because StartTurn writes the rotation at
    // once, this can be true while IsBusy still reports the turn.
    return AngleBetween(FlatForward(entity->transform.rotation), FlatForward(query.rotation)) <= tolerance;
}

// The same request as MoveToLocation, with a location made from a bare point that carries no
// region or cell.
void MoveTowards(WorldEntity* entity, const Vec4& position, const MoveSettings& settings,
                 std::source_location) {
    Request request;
    request.kind = 3;
    request.location = LocationRef::At(position);
    request.settings = settings;
    Issue(entity, request);
}

uint32_t TurnCount(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.turns; });
}

void SetTurning(WorldEntity* entity, bool turning) {
    const std::lock_guard hold(g_mutex);
    StateOf(entity).turningForced = turning;
}

void Forget(const WorldEntity* entity) {
    const std::lock_guard hold(g_mutex);
    // Pointers from GetRequest and GetRadius for this entity end here. If the entity is used again
    // it starts from the defaults, with its request serial back at the start.
    States().erase(entity->id);
}

void SetMoveState(WorldEntity* entity, int32_t moveState, bool endedShort) {
    const std::lock_guard hold(g_mutex);
    State& state = StateOf(entity);
    // Enter also restarts the state's clock, so a caller that wants another start time calls
    // SetStateSince afterwards. The request itself is not touched.
    Enter(state, entity, moveState);
    state.endedShort = endedShort;
}

void SetStateSince(WorldEntity* entity, GameTime since) {
    const std::lock_guard hold(g_mutex);
    StateOf(entity).since = since;
}

void SetRadius(WorldEntity* entity, float radius) {
    const std::lock_guard hold(g_mutex);
    StateOf(entity).radius = radius;
}

void SetMoveModeFlag(WorldEntity* entity, bool on) {
    const std::lock_guard hold(g_mutex);
    StateOf(entity).moveModeFlag = on;
}

bool GetMoveModeFlag(const WorldEntity* entity) {
    return Read(entity, [](const State& s) { return s.moveModeFlag; });
}

void SetBlocked(WorldEntity* entity, bool blocked) {
    const std::lock_guard hold(g_mutex);
    // Takes effect at the next step. Unblocking does not revive a move that has already failed;
    // that needs a new request.
    StateOf(entity).blocked = blocked;
}

void SetContainingObject(WorldEntity* entity, WorldEntity* object, uint64_t kind) {
    const std::lock_guard hold(g_mutex);
    State& state = StateOf(entity);
    state.containing = object;
    state.containingKind = kind;
}

}  // namespace Locomotion

namespace Entity {

bool IsBusy(const WorldEntity* entity, int32_t /*level*/) {
    if (entity == nullptr) return false;
    const GameTime now = NowOf(entity);
    // The clock is read before Read takes the lock and is passed into the callback.
    return Locomotion::Read(
        entity, [now](const Locomotion::State& s) { return s.turningForced || now < s.turnEnds; });
}

bool QueryStateFlagE(const WorldEntity* entity) {
    return entity != nullptr &&
           Locomotion::Read(entity, [](const Locomotion::State& s) { return s.stateFlagE; });
}

void SetStateFlagE(WorldEntity* entity, bool on) {
    const std::lock_guard hold(Locomotion::g_mutex);
    Locomotion::StateOf(entity).stateFlagE = on;
}

bool QueryTurnActionFlag(const WorldEntity* entity) {
    return entity != nullptr &&
           Locomotion::Read(entity, [](const Locomotion::State& s) { return s.turnActionFlag != 0; });
}

void SetTurnActionFlag(WorldEntity* entity, bool on) {
    const std::lock_guard hold(Locomotion::g_mutex);
    Locomotion::StateOf(entity).turnActionFlag = static_cast<uint8_t>(on);
}

int32_t QueryStateLevel(const WorldEntity* entity) {
    return entity == nullptr
               ? 0
               : Locomotion::Read(entity, [](const Locomotion::State& s) { return s.stateLevel; });
}

void SetStateLevel(WorldEntity* entity, int32_t level) {
    const std::lock_guard hold(Locomotion::g_mutex);
    Locomotion::StateOf(entity).stateLevel = level;
}

}  // namespace Entity

namespace NavAgent {

float GetRadius(const WorldEntity* entity) {
    return Locomotion::Read(entity, [](const Locomotion::State& s) { return s.radius; });
}

}  // namespace NavAgent

namespace Locomotion {

void SetMoveMode(WorldEntity* entity, int32_t mode) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_mutex);
    // Uses find rather than StateOf, so setting a mode does not create a state. Only an entity
    // that is not idle is changed; its next step uses the new speed, and the next request brings
    // its own settings.
    const auto found = States().find(entity->id);
    if (found != States().end() && found->second.moveState != kIdle)
        found->second.request.settings.moveMode = mode;
}

}  // namespace Locomotion
