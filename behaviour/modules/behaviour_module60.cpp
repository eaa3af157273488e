/*
 * Drives one herd member through grazing, fleeing and travelling a route, with the member's herd
 * record as the shared state. Activation enters grazing; a record held by the herd moves grazing
 * or fleeing on to the route, a threat or alarm turns grazing into flight, and flight without
 * alarm returns to grazing. The route state makes no switch of its own. Each poll feeds new
 * steering to the running task instead of restarting it. The herdState a member writes is what its
 * mates scan for, which is how flight spreads.
 */
#include "behaviour/modules/behaviour_module60.h"

#include <algorithm>
#include <cmath>
#include <source_location>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/pose_values.h"
#include "engine/actors/herd.h"
#include "engine/animation/animation_request.h"
#include "engine/animation/target_params.h"
#include "engine/core/random.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/route_polyline.h"
#include "engine/render/camera.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/area_service.h"
#include "engine/tasks/task_node.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

using Module = BehaviourModule60;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// GameTime holds 2^32 ticks to the second, so a GameTime constant written as 60 << 32 is 60 s.
constexpr double kTicksPerSecond = 4294967296.0;
constexpr float kEpsilon = 1.0e-4f;

// Graze tuning of the unit.
constexpr float kMarginFactor = 1.0f;
constexpr float kHeadingWeight = 1.0f;
constexpr float kNormaliser = 1.0f;
constexpr Vec4 kWeightVector{1.0f, 1.0f, 1.0f, 0.0f};
// This is a squared value, so it stands for a speed of 0.1; below it HerdFollow uses the facing
// instead of the velocity.
constexpr float kMinimumVelocitySq = 0.01f;
// A wander walk may take this long before it looks again; without a point it waits less.
constexpr float kFoundPause = 20.0f;
constexpr float kRetryPause = 2.0f;
// A negative pause tells EnterWanderMove to pick a new point and choose the pause itself.
constexpr float kRestart = -1.0f;
// Used both as spread and as base, which gives pauses of 1 to 2 s.
constexpr float kRandomPause = 1.0f;
constexpr float kArrivalRadius = 0.5f;
constexpr float kTurnLimit = 90.0f * kDegrees;
constexpr float kDamping = 4.0f;
constexpr float kStiffness = 8.0f;
constexpr float kPlaySpread = 0.3f;
constexpr float kPlayBase = 0.0f;
// The full side of the sampling square; it is halved at use, so offsets run from -5 to 5 and just
// enclose the wander radius.
constexpr float kWanderSquare = 10.0f;
constexpr float kWanderRadius = 5.0f;
constexpr int32_t kWanderTries = 150;
// The contagion sphere drawn for debugging wavers a little about the radius.
constexpr float kDebugSpread = 0.1f;
// With the spread added, the drawn sphere has 0.95 to 1.05 times the real radius.
constexpr float kDebugBase = 0.95f;
constexpr GameTime kFaceDuration = GameTime{1} << 32;

// Flight and route tuning of the unit.
constexpr float kCoinProbability = 0.5f;
constexpr float kHalfFactor = 0.5f;
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// Compared with a strict greater-than, so averaging starts with two members in the cone.
constexpr int32_t kMinimumCount = 1;
constexpr float kSideAngle = 30.0f * kDegrees;
constexpr float kTurnAngle = 45.0f * kDegrees;
constexpr float kDistanceFactor = 1.0f;
constexpr float kProbeFactor = 1.0f;
constexpr float kModeZeroRadius = 2.0f;
constexpr float kModeZeroSpeed = 1.0f;
constexpr float kModeOneRadius = 1.0f;
constexpr float kModeOneSpeed = 1.5f;
constexpr GameTime kRouteTimeLimit = GameTime{60} << 32;
constexpr float kRouteValue = 2.0f;
constexpr GameTime kPauseFacing = GameTime{2} << 32;
constexpr float kNearDistance = 3.0f;
constexpr float kWarningFactor = 1.0f;
constexpr float kWarningAngle = 45.0f * kDegrees;

Vec4 Flat(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}
// Add, Sub and Scale return w as 0, even when a point with w 1 goes in.
Vec4 Add(const Vec4& a, const Vec4& b) {
    return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
Vec4 Sub(const Vec4& a, const Vec4& b) {
    return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
Vec4 Scale(const Vec4& v, float s) {
    return Vec4{v.x * s, v.y * s, v.z * s, 0.0f};
}
float Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(const Vec4& v) {
    return std::sqrt(Dot(v, v));
}
// The unit vector, or zero when too short.
Vec4 Normal(const Vec4& v) {
    // The length check avoids dividing by zero, and callers rely on the zero result: they test its
    // length to choose a substitute direction.
    const float length = Length(v);
    return length > kEpsilon ? Scale(v, 1.0f / length) : Vec4{};
}
float FlatDistanceSq(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}
// Turned about the up axis by the angle (radians).
Vec4 TurnAboutUp(const Vec4& v, float angle) {
    // A positive angle turns +z towards +x: (0, 0, 1) turned by 90 degrees gives (1, 0, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}
float AngleBetween(const Vec4& a, const Vec4& b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. A zero vector yields a dot product of 0 and so counts as 90 degrees away
    // from everything.
    return std::acos(std::clamp(Dot(Normal(a), Normal(b)), -1.0f, 1.0f));
}
float Uniform(float a, float b) {
    return a + RandomFloat01() * (b - a);
}
// Unlike RouteField this has no null check, so a record must carry its tuning before its fields
// are read.
float Field(const HerdTuning* tuning, int32_t i) {
    return tuning->fields[i];
}
// A record without route tuning reads 0 for each field, so for instance the search fan shrinks to
// its middle direction and the look-ahead to nothing.
float RouteField(const HerdMemberRecord* record, int32_t i) {
    return record->routeTuning != nullptr ? record->routeTuning->fields[i] : 0.0f;
}
float StepSeconds(const BehaviourModule* module) {
    return static_cast<float>(static_cast<double>(BehaviourModule::GetOwnerClock(module)->elapsed) /
                              kTicksPerSecond);
}
double SecondsSince(const BehaviourModule* module, GameTime stamp) {
    // The stamps are subtracted as integers before the conversion, so a large clock value does not
    // cost precision in the difference.
    return static_cast<double>(ModuleSteps::Now(module) - stamp) / kTicksPerSecond;
}
Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}
// Only the horizontal part counts. Without a view this is +z, and a view pointing straight up or
// down gives the zero vector.
Vec4 MainViewForward() {
    const Camera* view = GetMainViewRecord(0);
    return Normal(Flat(view != nullptr ? view->forward : kDefaultDirection));
}
TaskNode* Running(const Character* character, const TaskTypeDescriptor* type) {
    TaskNode* task = ModuleSteps::CurrentTask(character);
    return task != nullptr && TaskNode::IsOfType(task, type) && ModuleSteps::IsRunning(task) ? task : nullptr;
}

// The steering vector serves as both target and facing point, so the member looks where it is
// going.
Task78BBParams SteeringParams(const Vec4& steering) {
    Task78BBParams params;
    Task78BBParams::Init(&params);
    params.targetPosition = steering;
    params.facingPoint = steering;
    return params;
}

// Hands the parameters to the running steering task (asking it to repath as `repath` says),
// or starts one; true when a task was started.
bool HandSteering(Character* character, const Task78BBParams& params, uint8_t repath) {
    if (auto* task = static_cast<Task78BB*>(Running(character, Task78BB::StaticType()))) {
        // Replacing the parameters of the running task lets each poll change course without the
        // break a new push would bring.
        task->params = params;
        task->SetTargetPosition(params.targetPosition);
        task->changed = repath;
        return false;
    }
    return ModuleSteps::PushTask(character, Task78BBParams::kTypeId, params);
}

// Steers the grazing or fleeing member at its own move speed; a started task marks it engaged.
void Steer(Character* character, const Vec4& steering, int32_t option, uint8_t turnFlag) {
    Task78BBParams params = SteeringParams(steering);
    params.settings.floatSetting = *MoveSpeedRefOf(character);
    params.settings.intSettingA = option;
    params.settings.flagA = 1;
    params.settings.flagB = turnFlag;
    if (HandSteering(character, params, turnFlag)) EngagementFlagsOf(character) |= 0x80;
}

// Steers the member along the probe direction with the route's gait, gait key and limits.
void SteerOnRoute(Character* character, const Vec4& steering, int32_t gait, float radius, float speed) {
    Task78BBParams params = SteeringParams(steering);
    params.settings.floatSetting = speed;
    params.settings.floatSettingB = radius;
    params.settings.moveMode = gait;
    params.settings.engineKey = BehaviourModule60::kGaitKey;
    params.settings.flagA = 1;
    // The gait doubles as the repath byte here: gait 0 hands on 0 and gait 1 hands on 1.
    HandSteering(character, params, static_cast<uint8_t>(gait));
}

// The route the running move names, found by id or else by key; null when it has none.
const RouteRecord* RouteOf(const MoveToTask* task) {
    const RouteRef& ref = task->params.route;
    if (ref.id == 0 && ref.key == 0) return nullptr;  // the walk names no route
    if (const RouteRecord* byId = RouteRegistry::FindById(ref.id)) return byId;
    return ref.key != 0 ? RouteRegistry::FindByKey(ref.keyPart, ref.key) : nullptr;
}

// Moves the member to its route target. A running move keeps its own destination until it is
// told the new one, so a moved target is issued again.
void MoveToTarget(Character* c, const MoveToTaskParams& params, int32_t gait) {
    auto* running = static_cast<MoveToTask*>(Running(c, MoveToTask::StaticType()));
    if (running == nullptr) {
        ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
        return;
    }
    if (const RouteRecord* route = RouteOf(running)) {
        RouteRef ref;
        RouteRef::FromEntry(&ref, route);
        running->SetRoute(ref, 0.0f, 0.0f, 0, gait);
    }
    // The copy is taken after SetRoute, so whatever that call wrote into the route field survives
    // the overwrite below. The old destination goes back in as well, so that SetDestination is
    // what brings in the new one.
    const MoveToTaskParams before = running->params;
    running->params = params;
    running->params.destination = before.destination;
    running->params.destinationObject = before.destinationObject;
    running->params.route = before.route;
    running->SetDestination(params.destination, 3);
    running->SetMoveMode(gait);
    running->SetMoveSet(BehaviourModule60::kGaitKey);
}

Vec4 Rotated(const Character* character, const Vec4& v) {
    return Transform::Rotate(&EntityOf(character)->transform, v);
}

// The member's distance along its route plus the look-ahead, wrapped to the route's length; a
// route of no length gives 0.
float RouteDistance(const RouteEntry* route, const HerdMemberRecord* record) {
    const float length = Route::GetLength(route);
    // Written as a negated comparison so that NaN is turned away too; past this point the length
    // can divide in fmod.
    if (!(length > 0.0f)) return 0.0f;
    const float along =
        Route::NearestDistance(route, record->position, nullptr, nullptr) + RouteField(record, 2);
    // On a route of length 100, a nearest distance of 95 with a look-ahead of 10 gives 105 and
    // wraps to 5; a negative remainder such as -5 becomes 95.
    const float wrapped = std::fmod(along, length);
    return wrapped < 0.0f ? wrapped + length : wrapped;
}

// Points a move at a point as the character would stand there, with the herd's gait, facing and
// limits.
void AimMoveAt(Character* c, const Vec4& point, int32_t gait, const Vec4& facing, float radius, float speed,
               MoveToTaskParams* params) {
    Transform wanted;
    Transform::InitIdentity(&wanted);
    wanted.position = point;
    Transform destination;
    ComputeMoveDestinationOf(c, &destination, wanted, 1);
    params->destination = LocationRef::At(destination.position);
    params->settings.direction = facing;
    params->settings.engineKey = Module::kGaitKey;
    params->settings.moveMode = gait;
    params->limitA = radius;
    params->limitB = speed;
}

// Walks the member along its route object from its look-ahead point on to the route's end.
void WalkRoute(Character* c, const HerdMemberRecord* record, int32_t gait, const Vec4& facing, float radius,
               float speed) {
    const RouteEntry* route = record->route;
    const float distance = RouteDistance(route, record);
    const float length = Route::GetLength(route);
    RouteRef ref;
    RouteRef::FromEntry(&ref, route);
    if (auto* running = static_cast<MoveToTask*>(Running(c, MoveToTask::StaticType()))) {
        // On the same route only the gait is renewed, so the walk is not set back to the
        // look-ahead point on each poll. A different route is taken up from the member's
        // look-ahead distance.
        if (running->params.route == ref)
            running->SetMoveMode(gait);
        else
            running->SetRoute(ref, distance, length, 0, gait);
        running->SetMoveSet(Module::kGaitKey);
        return;
    }
    MoveToTaskParams params;
    MoveToTaskParams::Init(&params);
    params.route = ref;
    params.routeStart = distance;
    params.routeEnd = length;
    params.routeParamA = kRouteValue;
    // The route's last point is the destination, while routeStart and routeEnd limit the stretch
    // that is walked.
    AimMoveAt(c, Route::GetPoint(route, Route::GetPointCount(route) - 1), gait, facing, radius, speed,
              &params);
    ModuleSteps::PushTask(c, MoveToTaskParams::kTypeId, params);
}

// Callers take a negative result as no area at this point.
int32_t AreaAt(const Vec4& point) {
    return AreaService::FindAreaAt(GetAreaService(), point);
}

ProfileRecord g_idleAreaProfile{"BehaviourModule60::DecideIdle"};
ProfileRecord g_wanderPointProfile{"BehaviourModule60::FindWanderPoint"};
ProfileRecord g_navigableProfile{"BehaviourModule60::IsDirectionNavigable"};

bool HasAreaAt(const Vec4& point) {
    const ScopedProfile section(&g_idleAreaProfile);
    return AreaAt(point) >= 0;
}

// ---- states ----

class StateBase : public ModuleSteps::ModuleState<Module> {
protected:
    // Can be null, so each state checks it before use.
    HerdMemberRecord* Record() const { return TheModule()->GetHerdRecord(); }
    // Each poll clears the small byte and counts from one.
    void BeginPoll() {
        small = 0;
        counter = 1;
    }
    // BeginPoll sets the counter to 1, so during a poll this is the plain weight vector.
    Vec4 Weights() const { return Scale(kWeightVector, static_cast<float>(counter)); }
    void MarkStart() { startedAt = ModuleSteps::Now(TheModule()); }
    // A member the herd holds leaves its own state for the route; true when it did.
    bool HandOverToRoute(const HerdMemberRecord* record) {
        // Callers return at once on true, so nothing more of the old state's step runs after the
        // switch. They also ask this before looking at threats, so being held by the herd outranks
        // fleeing.
        if (record->herdState != HerdMemberRecord::kHeldByHerd) return false;
        Module::SwitchToRoute(TheModule());
        return true;
    }
    GameTime startedAt = 0;
    int32_t counter = 1;
    uint8_t small = 0;
};

// Grazing is a small machine of its own inside the state: subState selects following, deciding,
// one of two idles or wandering, and countdown holds the time left in most of them. Following is
// the exception, as it compares countdown with the time since entry. Poll checks the reasons to
// leave the state before any sub-state runs.
class GrazeStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        AnimationPlayer::Init(&player);
        Module* module = TheModule();
        HerdMemberRecord* record = Record();
        module->ResetSteering();
        if (record == nullptr) return;
        if (HandOverToRoute(record)) return;
        if (record->herdThreat != 0) {
            Module::SwitchToFlee(module);
            return;
        }
        // From here on mates no longer count this member as fleeing, since their scan looks for
        // kFleeing alone.
        record->herdState = HerdMemberRecord::kGrazing;
        module->alarmed = module->contagion = 0;
        module->moveSpeedValue = 0.0f;
        AnimationPlayer::Stop(&player);
        // The graze descriptor in kStates carries this hash, so entering through it starts with
        // following the herd rather than with an idle decision.
        if (descriptor != nullptr && descriptor->nameHash == Module::kGrazeEntryState) {
            // Both durations are measured from startedAt; the first limits the whole following
            // phase, the second the part of it that steers with the turn flag set.
            countdown = Uniform(Field(record->tuning, 12), Field(record->tuning, 13));
            secondDuration = Uniform(Field(record->tuning, 14), Field(record->tuning, 15));
            subState = Module::kFollowHerd;
        } else {
            EnterDecide();
        }
        region = nullptr;
        inRegion = 1;
    }
    bool Tick() override {
        BeginPoll();
        goOn = Poll();
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

    AnimationPlayer player;
    int32_t subState = Module::kDecide;
    float countdown = 0.0f;
    float secondDuration = 0.0f;
    Vec4 wanderPoint{};
    const Region* region = nullptr;
    uint8_t inRegion = 1;

private:
    bool Poll() {
        Module* module = TheModule();
        HerdMemberRecord* record = Record();
        // A missing or inactive record ends the state, and false is what IsIdle then reports.
        if (record == nullptr || record->active == 0) return false;
        if (HandOverToRoute(record)) return true;
        if (record->herdThreat != 0) {
            Module::SwitchToFlee(module);
            return true;
        }
        // Contagion is looked for only without a direct alarm, so at most one of the two is set.
        // The flee state's entry reads alarmed to decide which kind of flight to record, so both
        // must be written before the switch.
        module->alarmed = module->IsAlarmedByPlayer() ? 1 : 0;
        module->contagion = module->alarmed == 0 && module->IsHerdMateFleeingNear() ? 1 : 0;
        if (module->alarmed != 0 || module->contagion != 0) {
            Module::SwitchToFlee(module);
            return true;
        }
        const float step = StepSeconds(module);
        AnimationPlayer::Update(&player, EntityOf(Owner())->componentTable, step);
        // A member following the herd is left out of the region check, so the herd may lead it
        // across the border.
        if (subState != Module::kFollowHerd) KeepInRegion(record);
        switch (subState) {
            case Module::kFollowHerd:
                HerdFollow(record);
                break;
            case Module::kDecide:
                DecideIdle(record, step);
                break;
            case Module::kIdleA:
            case Module::kIdleB:
                countdown -= step;
                if (countdown <= 0.0f) EnterDecide();
                break;
            case Module::kWander:
                GoToWanderPoint(record, step);
                break;
            default:
                return false;
        }
        return true;
    }
    float Margin(const HerdMemberRecord* record) const {
        return record->regionTuning != nullptr ? kMarginFactor * record->regionTuning->fields[37] : 0.0f;
    }
    void KeepInRegion(const HerdMemberRecord* record) {
        region = record->region;
        // The region found by key replaces the record's own only if its second flag is set and its
        // first is clear.
        if (const Region* keyed = Region::FindByKey(record->regionKey);
            keyed != nullptr && keyed->flags[1] != 0 && keyed->flags[0] == 0)
            region = keyed;
        // Having no region counts as inside, which also keeps the null pointer from reaching the
        // Contains call below.
        const bool inside = region == nullptr || Region::Contains(region, record->position, Margin(record));
        inRegion = inside ? 1 : 0;
        if (inside) return;
        // A member already wandering to a point within the region is left to walk back; otherwise
        // each poll outside would pick yet another point.
        if (!(subState == Module::kWander && Region::Contains(region, wanderPoint, Margin(record))))
            EnterWanderMove(kRestart);
    }
    void EnterDecide() {
        const HerdMemberRecord* record = Record();
        countdown = record != nullptr ? Uniform(Field(record->tuning, 3), Field(record->tuning, 4)) : 0.0f;
        // This must come before subState changes, because EndIdleAnimation reads from it which
        // idle is ending.
        EndIdleAnimation();
        subState = Module::kDecide;
    }
    // The end animation of an idle one, played here and asked of the character's animation.
    void EndIdleAnimation() {
        if (subState != Module::kIdleA && subState != Module::kIdleB) return;
        const HerdMemberRecord* record = Record();
        const bool afterB = subState == Module::kIdleB;
        TargetParams params;
        AtOwner(&params);
        // After idle B the time is drawn between tuning fields 9 and 10, after idle A between 0
        // and 1.
        params.secondTime = afterB && record != nullptr
                                ? Uniform(Field(record->tuning, 9), Field(record->tuning, 10))
                                : RandomFloat01();
        const uint64_t clip = afterB ? Module::kEndAnimationB : Module::kEndAnimationA;
        AnimationPlayer::Play(&player, clip, params, 0.0f, 0.0f);
        AnimationRequest request;
        AnimationRequest::Init(&request, player.id, clip);
        PushAnimationRequestOf(Owner(), request);
    }
    void PlayIdle(uint64_t clip, float duration, int32_t next) {
        // The idle lasts this long; Poll counts it down and then goes back to deciding.
        countdown = duration;
        TargetParams params;
        AtOwner(&params);
        const float offset = RandomFloat01() * kPlaySpread + kPlayBase;
        AnimationPlayer::Play(&player, clip, params, offset, RandomFloat01());
        subState = next;
    }
    void AtOwner(TargetParams* params) const {
        TargetParams::Init(params);
        TargetParams::SetTarget(params, &EntityOf(Owner())->transform);
    }
    // A single draw is tested against rising thresholds. With fields 0 to 2 at 0.3, 0.6 and 0.9, a
    // draw of 0.2 plays idle B, 0.5 wanders, 0.8 plays idle A and 0.95 waits for another decision.
    // A refused wander falls through to the idle A test, so 0.5 then plays idle A.
    void DecideIdle(const HerdMemberRecord* record, float step) {
        countdown -= step;
        if (countdown > 0.0f) return;
        const HerdTuning* t = record->tuning;
        const float r = RandomFloat01();
        if (r <= Field(t, 0)) {
            PlayIdle(Module::kIdleAnimationB, Uniform(Field(t, 7), Field(t, 8)), Module::kIdleB);
            return;
        }
        // A known region spares the area lookup, which is only made when there is none.
        if (r <= Field(t, 1) && (region != nullptr || HasAreaAt(record->position))) {
            EnterWanderMove(kRestart);
            return;
        }
        if (r <= Field(t, 2)) {
            PlayIdle(Module::kIdleAnimationA, Uniform(Field(t, 5), Field(t, 6)), Module::kIdleA);
            return;
        }
        EnterDecide();
    }
    void HerdFollow(const HerdMemberRecord* record) {
        const HerdTuning* t = record->tuning;
        // A member that hardly moves has no usable velocity direction, so its flat facing stands
        // in.
        const Vec4 source = Dot(record->velocity, record->velocity) >= kMinimumVelocitySq
                                ? Normal(record->velocity)
                                : Normal(Flat(record->facing));
        const float w = Field(t, 11);
        // Turns by up to w degrees to either side: with w at 20, a draw of 0.75 gives 30 - 20 = 10
        // degrees.
        const Vec4 turned = TurnAboutUp(source, (RandomFloat01() * 2.0f * w - w) * kDegrees);
        // Separation is mixed in before normalising, so it bends the direction while the length of
        // the desired velocity still comes from field 39 alone.
        const Vec4 separation = HerdMemberRecord::SeparationTerm(record, Field(t, 34), Weights());
        const Vec4 desired =
            Scale(Normal(Scale(Add(Scale(turned, kHeadingWeight), Scale(separation, Field(t, 44))),
                               1.0f / kNormaliser)),
                  Field(t, 39));
        const Vec4 v = HerdMemberRecord::ResolveVelocity(record, desired, 1);
        const double elapsed = SecondsSince(TheModule(), startedAt);
        Character* c = Owner();
        // For the first secondDuration seconds the turn flag is 1 and afterwards 0; Steer also
        // passes it on as the repath byte.
        if (elapsed <= countdown) {
            Steer(c, Rotated(c, Normal(v)), static_cast<int32_t>(Field(t, 37)),
                  elapsed <= secondDuration ? 1 : 0);
            return;
        }
        ModuleSteps::CancelTask(c);
        RequestFaceDefaultOf(c, kFaceDuration);
        EnterDecide();
    }
    // A negative pause searches for a new point. Any other value keeps the present wanderPoint as
    // the target for that long, after which GoToWanderPoint restarts with a new one.
    void EnterWanderMove(float pause) {
        // Clears the smoothed heading so that the last walk's direction does not carry over.
        TheModule()->ResetSteering();
        if (pause < 0.0f) pause = FindWanderPoint() ? kFoundPause : kRetryPause;
        countdown = pause;
        EndIdleAnimation();
        subState = Module::kWander;
    }
    void GoToWanderPoint(const HerdMemberRecord* record, float step) {
        // The countdown limits the walk, so a point that cannot be reached is given up for a new
        // one.
        countdown -= step;
        if (countdown <= 0.0f) {
            EnterWanderMove(kRestart);
            return;
        }
        Character* c = Owner();
        // Both sides are squared to save the root, and height is ignored.
        if (FlatDistanceSq(record->position, wanderPoint) <= kArrivalRadius * kArrivalRadius) {
            ModuleSteps::CancelTask(c);
            RequestFaceDefaultOf(c, kFaceDuration);
            EnterDecide();
            return;
        }
        const Vec4 direction = Normal(Flat(Sub(wanderPoint, record->position)));
        const Vec4 desired = Scale(direction, Field(record->tuning, 39));
        // SmoothHeading advances its stored heading and velocity by one step, so it must be called
        // once a poll.
        const Vec4 heading =
            TheModule()->SmoothHeading(HerdMemberRecord::ResolveVelocity(record, desired, 0));
        // If the resolved heading points more than 90 degrees away from the goal, the member stops
        // and waits 1 to 2 s before another point is chosen.
        if (AngleBetween(direction, heading) > kTurnLimit) {
            ModuleSteps::CancelTask(c);
            RequestFaceDefaultOf(c, kFaceDuration);
            EnterWanderMove(RandomFloat01() * kRandomPause + kRandomPause);
            return;
        }
        Steer(c, Rotated(c, heading), static_cast<int32_t>(Field(record->tuning, 37)), 1);
    }
    // With a region, points are drawn from its bounding box until one lies inside it by the
    // margin. Without one, they are drawn around the member and must lie in the area it stands in.
    // Either way, rejected draws use up tries, so the search ends after 150.
    bool FindWanderPoint() {
        const HerdMemberRecord* record = Record();
        if (record == nullptr) return false;
        if (region != nullptr) {
            Vec4 low, high;
            Region::GetBounds(region, &low, &high);
            for (int32_t i = 0; i < kWanderTries; ++i) {
                wanderPoint =
                    Vec4{Uniform(low.x, high.x), (low.y + high.y) * 0.5f, Uniform(low.z, high.z), 1.0f};
                if (Region::Contains(region, wanderPoint, Margin(record))) return true;
            }
            return false;
        }
        const ScopedProfile section(&g_wanderPointProfile);
        const int32_t area = AreaAt(record->position);
        if (area < 0) return false;
        for (int32_t i = 0; i < kWanderTries; ++i) {
            const Vec4 offset{Uniform(-kWanderSquare, kWanderSquare) * 0.5f, 0.0f,
                              Uniform(-kWanderSquare, kWanderSquare) * 0.5f, 0.0f};
            // Drops the corners of the square, which leaves an even spread over the disc.
            if (Dot(offset, offset) > kWanderRadius * kWanderRadius) continue;
            const LocationRef location = LocationRef::FromPoint(Add(record->position, offset));
            // Staying in the member's own area keeps it from being sent to a spot in a different
            // one.
            if (!LocationRef::IsValid(location) || AreaAt(LocationRef::GetPosition(location)) != area)
                continue;
            // Takes the position the location reports instead of the raw sample.
            wanderPoint = LocationRef::GetPosition(location);
            return true;
        }
        return false;
    }
    bool goOn = true;
};

// Flight recomputes its direction and its own justification on each poll. The alarm message goes
// out on the first poll and is answered by a calm message on exit. Which kind of flight applies is
// stored in the record, where mates can see it.
class FleeStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        Module* module = TheModule();
        HerdMemberRecord* record = Record();
        module->ResetSteering();
        alarmSent = 0;
        coin = RandomFloat01() < kCoinProbability ? 1 : 0;
        if (record == nullptr) return;
        if (HandOverToRoute(record)) return;
        module->moveSpeedValue = 0.0f;
        ModuleSteps::CancelTask(Owner());
        // Only kFleeing infects others, because IsHerdMateFleeingNear looks for that value alone.
        // A member that merely flees with the herd therefore does not pass the flight on.
        record->herdState = module->alarmed != 0 || record->herdThreat != 0
                                ? HerdMemberRecord::kFleeing
                                : HerdMemberRecord::kFleeingWithHerd;
        blendStamp = ModuleSteps::Now(module);
    }
    void Exit() override {
        // Calm is sent only if the alarm was, so a state left before its first full poll sends
        // neither.
        if (alarmSent == 0) return;
        TypedValue reply;
        SendNamedMessage(&reply, EntityHandle{}, Module::kCalmMessage, EntityOf(Owner())->GetHandle());
    }
    bool Tick() override {
        BeginPoll();
        goOn = Poll();
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

    uint8_t coin = 0;
    uint8_t alarmSent = 0;
    Vec4 anchor{};
    Vec4 ahead{};
    Vec4 references[2]{};
    GameTime blendStamp = 0;

private:
    bool Poll() {
        Module* module = TheModule();
        HerdMemberRecord* record = Record();
        if (record == nullptr || record->active == 0) return false;
        if (HandOverToRoute(record)) return true;
        Character* c = Owner();
        if (alarmSent == 0) {
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, Module::kAlarmMessage, EntityOf(c)->GetHandle());
            alarmSent = 1;
        }
        bool alarmedNow = false;
        // The raw direction comes first, then the fan turns it clear of the threat, and only then
        // are the herd terms added.
        const Vec4 flee = ComputeFleeDirection(record, &alarmedNow);
        const Vec4 direction = module->FleeFanDirection(flee);
        const HerdTuning* t = record->tuning;
        const Vec4 w = Weights();
        const Vec4 a = HerdMemberRecord::SteerTermA(record, direction, w);
        const Vec4 b = HerdMemberRecord::SteerTermB(record, direction, w);
        const Vec4 s = HerdMemberRecord::SeparationTerm(record, Field(t, 34), w);
        // Fields 41 to 44 weigh the flight direction, the two steering terms and the separation.
        // As the sum is normalised, only the proportions of the weights matter, not their size.
        const Vec4 sum = Add(Add(Scale(direction, Field(t, 41)), Scale(a, Field(t, 42))),
                             Add(Scale(b, Field(t, 43)), Scale(s, Field(t, 44))));
        const Vec4 desired = Scale(Normal(Scale(sum, 1.0f / kNormaliser)), Field(t, 39));
        const Vec4 v = HerdMemberRecord::ResolveVelocity(record, desired, 1);
        const Vec4 heading = module->SmoothHeading(Normal(v));
        Steer(c, Rotated(c, heading), static_cast<int32_t>(Field(t, 37)), 1);
        SetEntityPoseScalar(EntityOf(c), Uniform(Field(t, 45), Field(t, 46)));
        // The reasons are judged afresh after steering. A direct alarm outranks contagion, so a
        // member can change between the two kinds of flight, and it goes back to grazing only when
        // neither holds.
        module->alarmed = alarmedNow ? 1 : 0;
        module->contagion = alarmedNow ? 0 : (module->IsHerdMateFleeingNear() ? 1 : 0);
        if (module->alarmed != 0)
            record->herdState = HerdMemberRecord::kFleeing;
        else if (module->contagion != 0)
            record->herdState = HerdMemberRecord::kFleeingWithHerd;
        else
            Module::SwitchToGraze(module);
        return true;
    }
    Vec4 ComputeFleeDirection(const HerdMemberRecord* record, bool* alarmedOut) {
        const HerdTuning* t = record->tuning;
        const WorldEntity* player = GetPlayerCharacter();
        // Without a herd threat only the distinguished character alarms; with neither, nothing does.
        if (record->herdThreat == 0 && player == nullptr) {
            *alarmedOut = false;
            return Vec4{};
        }
        const Vec4 member = Flat(record->position);
        Vec4 origin, look;
        if (record->herdThreat != 0) {
            const Vec4 toThreat = Normal(Flat(Sub(record->threatPosition, record->position)));
            look = Length(toThreat) > 0.0f ? toThreat : kDefaultDirection;
            origin = Sub(member, Scale(look, Field(t, 17) * kHalfFactor));
        } else {
            // Without a herd threat the player's position is the origin, and the main view's
            // direction decides what counts as in front.
            origin = player != nullptr ? Flat(PositionOf(player)) : member;
            look = MainViewForward();
        }
        const Vec4 u = Sub(member, origin);
        const float d = Length(u);
        const Vec4 away = d < kEpsilon ? Vec4{} : Scale(u, 1.0f / d);
        const float cone = Field(t, 16) * kDegrees;
        Vec4 flee = away;
        bool alarmed = false;
        if (Dot(Sub(Flat(record->threatPosition), origin), look) >= 0.0f) {
            int32_t count = 0;
            HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
            Vec4 sum{};
            int32_t inCone = 0;
            bool selfInCone = false;
            for (int32_t i = 0; i < count; ++i) {
                // Under a herd threat only this member is measured; otherwise the whole registry
                // takes part.
                if (record->herdThreat != 0 && all[i] != record) continue;
                const Vec4 offset = Sub(Flat(all[i]->position), origin);
                if (Length(offset) > Field(t, 17) || AngleBetween(look, offset) > cone) continue;
                sum = Add(sum, Normal(offset));
                ++inCone;
                if (all[i] == record) selfInCone = true;
            }
            // With two or more members in the cone their average direction is used, so they run
            // the same way; a lone member runs straight away from the origin.
            flee = inCone > kMinimumCount ? Normal(sum) : away;
            // Within field 18 the member is alarmed at any angle, even outside the cone.
            alarmed = selfInCone || d <= Field(t, 18);
        } else if (d <= Field(t, 17) && AngleBetween(away, look) <= cone) {
            alarmed = true;
            // The sign tells on which side of the view line the member stands. With look (0, 0, 1)
            // and away (0.1, 0, 0.99) it is 0.1, so the turn is +45 degrees towards +x, further
            // out of the line. Members already 30 degrees off it keep their direction.
            const float side = away.x * look.z - away.z * look.x;
            if (AngleBetween(away, look) < kSideAngle)
                flee = TurnAboutUp(away, side >= 0.0f ? kTurnAngle : -kTurnAngle);
        } else {
            alarmed = d <= Field(t, 18);
        }
        *alarmedOut = alarmed;
        // The alarm result has been written by now, so the caller's choice of state does not
        // suffer from this early return.
        if (record->herdState == HerdMemberRecord::kFleeingWithHerd) return Vec4{};
        const Vec4 target = Add(origin, Scale(flee, Field(t, 17) * kDistanceFactor));
        const LocationRef location = LocationRef::FromPoint(target);
        // If the far point is not a valid location, the member's own position becomes the anchor.
        anchor = LocationRef::IsValid(location) ? target : record->position;
        references[0] = Sub(record->threatPosition, Scale(record->threatDirection, Field(t, 20)));
        references[1] = record->threatPosition;
        const LocationRef here = LocationRef::FromPoint(record->position);
        // If the direction is blocked, a quarter turn is tried first to the side the member
        // already leans to, then to the other. If both fail the direction is reversed, and that
        // last resort is not tested.
        if (!TheModule()->IsDirectionNavigable(here, flee)) {
            const float side = flee.x * look.z - flee.z * look.x;
            const Vec4 across = TurnAboutUp(flee, side >= 0.0f ? kPi / 2 : -kPi / 2);
            if (TheModule()->IsDirectionNavigable(here, across))
                flee = across;
            else if (const Vec4 back = Scale(across, -1.0f); TheModule()->IsDirectionNavigable(here, back))
                flee = back;
            else
                flee = Scale(flee, -1.0f);
        }
        float seconds = static_cast<float>(SecondsSince(TheModule(), blendStamp));
        // The curve, when there is one, replaces field 23 as the limit after which the blend
        // starts over.
        const float limit = t->blendCurve != nullptr ? t->blendCurve(seconds) : Field(t, 23);
        if (seconds > limit) {
            blendStamp = ModuleSteps::Now(TheModule());
            seconds = 0.0f;
        }
        ahead = Add(anchor, Scale(flee, Field(t, 21)));
        const float blendSpan = Field(t, 22);
        // The aim point slides from the anchor to the point ahead: with a span of 2 s, 0.5 s gives
        // a quarter of the way. A span of 0 would divide by zero and goes straight to the far end.
        const float blend = blendSpan > 0.0f ? std::clamp(seconds / blendSpan, 0.0f, 1.0f) : 1.0f;
        const Vec4 point = Add(anchor, Scale(Sub(ahead, anchor), blend));
        return Normal(Sub(point, record->position));
    }
    bool goOn = true;
};

// Follows the target or route the herd has put in the record. Each poll first moves on the probe
// result stored by the poll before, then probes again for the next one, so movement runs one poll
// behind the search.
class RouteStateObject : public StateBase {
public:
    void Enter(const void* /*argument*/) override {
        MarkStart();
        TheModule()->ResetSteering();
        coin = RandomFloat01() < kCoinProbability ? 1 : 0;
        ModuleSteps::CancelTask(Owner());
        TheModule()->moveSpeedValue = 0.0f;
        // This is replaced by the current time on the first poll in mode 1, because modeOne starts
        // at 0.
        routeStamp = Module::kRouteStampOnEntry;
        paused = 0;
        pauseStamp = 0;
        pauseLength = 0.0f;
    }
    bool Tick() override {
        BeginPoll();
        goOn = Poll();
        return goOn;
    }
    bool IsIdle() const override { return goOn; }

    uint8_t coin = 0;
    uint8_t paused = 0;
    GameTime pauseStamp = 0;
    float pauseLength = 0.0f;
    GameTime routeStamp = Module::kRouteStampOnEntry;
    uint8_t modeOne = 0;

private:
    bool Poll() {
        Module* module = TheModule();
        HerdMemberRecord* record = Record();
        if (record == nullptr || record->active == 0) return false;
        Character* c = Owner();
        Transform rotation;
        Transform::InitIdentity(&rotation);
        rotation.rotation = record->routeRotation;
        const Vec4 facing = Rotated(c, Transform::Forward(&rotation));
        const int32_t mode = record->routeMode;
        // Mode 0 uses radius 2 and speed 1, mode 1 radius 1 and speed 1.5, and mode 2 takes the
        // character's own move speed for both.
        float radius = kModeZeroRadius, speed = kModeZeroSpeed;
        double sinceStamp = 0.0;
        if (mode == 2) {
            radius = speed = *MoveSpeedRefOf(c);
        } else if (mode == 1) {
            radius = kModeOneRadius;
            speed = kModeOneSpeed;
            // Starts the time limit when mode 1 begins, not on each poll; modeOne therefore has to
            // be updated after this test.
            if (modeOne == 0) routeStamp = ModuleSteps::Now(module);
            sinceStamp = SecondsSince(module, routeStamp);
        }
        modeOne = mode == 1 ? 1 : 0;
        module->moveSpeedValue = speed;

        const bool within = FlatDistanceSq(record->position, record->routeTarget) <= radius * radius;
        const TaskNode* move = ModuleSteps::CurrentTask(c);
        const bool moveDone = move != nullptr && TaskNode::IsOfType(move, MoveToTask::StaticType()) &&
                              TaskNode::GetStatus(move) == kTaskCompleted;
        // Only a member without a route object arrives here. In mode 0 it must be within the
        // radius; in mode 1 a completed move or more than 60 s will also do, so after 61 s it
        // counts as arrived wherever it stands.
        if (record->route == nullptr && (mode == 1 || within) &&
            (within || moveDone || sinceStamp * kTicksPerSecond > static_cast<double>(kRouteTimeLimit))) {
            // Arrival does not end the state, so this is repeated on each poll for as long as the
            // test above holds.
            ModuleSteps::CancelTask(c);
            SetFacePointOf(c, Add(PositionOf(EntityOf(c)), facing));
            RequestFaceDirectionOf(c, facing, kFaceDuration);
            TypedValue reply;
            SendNamedMessage(&reply, EntityHandle{}, Module::kArrivedMessage, EntityOf(c)->GetHandle());
            return true;
        }
        // Codes 2 and 3 lead to the same gait; the difference is that 3 also breaks off a pause
        // below.
        int32_t code = record->probeCode == 3 ? 2 : record->probeCode;
        if (record->probeCode != 3) {
            // Returning here skips the probe at the end, so the stored code stays unchanged until
            // the pause is over.
            if (paused != 0 && static_cast<double>(pauseLength) > SecondsSince(module, pauseStamp))
                return true;
            paused = 0;
        }
        // Code 1 gives gait 0 and code 2 gives gait 1. Anything else, such as 0, gives gait 3,
        // which selects the stop branch below.
        const int32_t gait = code == 1 ? 0 : code == 2 ? 1 : 3;
        float poseLow = 1.0f, poseHigh = 1.0f;
        if (gait == 1) {
            poseLow = RouteField(record, 9);
            poseHigh = RouteField(record, 10);
        }
        // Mode 1 moves straight to the target. Otherwise a member without a route steers by the
        // stored probe direction and one with a route walks along it. Mode 2 issues no movement.
        if (mode != 2 && gait < 3) {
            if (mode == 1) {
                MoveToTaskParams params;
                MoveToTaskParams::Init(&params);
                AimMoveAt(c, record->routeTarget, gait, facing, radius, speed, &params);
                MoveToTarget(c, params, gait);
            } else if (record->route == nullptr) {
                SteerOnRoute(c, Rotated(c, record->probeDirection), gait, radius, speed);
            } else {
                WalkRoute(c, record, gait, facing, radius, speed);
            }
        } else if (mode != 2) {
            ModuleSteps::CancelTask(c);
            RequestFaceDefaultOf(c, kPauseFacing);
            // Stamp, flag and length belong together: the check further up reads all three to wait
            // the pause out.
            pauseStamp = ModuleSteps::Now(module);
            paused = 1;
            pauseLength = Uniform(RouteField(record, 11), RouteField(record, 12));
        }
        SetEntityPoseScalar(EntityOf(c), Uniform(poseLow, poseHigh));

        // The probe aims at the target itself, or on a route at the look-ahead point, so it
        // follows the bends.
        Vec4 ahead = record->routeTarget;
        if (record->route != nullptr) {
            Vec4 side{}, direction{};
            Route::FrameAtDistance(record->route, RouteDistance(record->route, record), &ahead, &side,
                                   &direction);
        }
        const Vec4 want = Normal(Flat(Sub(ahead, record->position)));
        // Standing right on the point leaves no direction, so the last probe direction is kept
        // rather than probing along a zero vector.
        const Vec4 wanted = Length(want) > 0.0f ? want : record->probeDirection;
        record->playerAhead = IsPlayerAhead(record, wanted) ? 1 : 0;
        Vec4 chosen{};
        // The coin was tossed on entry, so the member prefers the same side for as long as the
        // state lasts instead of wavering between the two.
        record->probeCode = module->SearchFreeDirection(wanted, coin != 0, &chosen);
        record->probeDirection = chosen;
        (void)code;
        return true;
    }
    // Closer than 3 units the player counts at any angle. Further out, up to field 13, it counts
    // only within 45 degrees of the wanted direction.
    bool IsPlayerAhead(const HerdMemberRecord* record, const Vec4& wanted) const {
        const WorldEntity* player = GetPlayerCharacter();
        if (player == nullptr) return false;
        const Vec4 to = Flat(Sub(PositionOf(player), record->position));
        const float d = Length(to);
        if (d < kNearDistance) return true;
        return d <= RouteField(record, 13) * kWarningFactor && AngleBetween(wanted, to) <= kWarningAngle;
    }
    bool goOn = true;
};

// The graze state's name hash is the one its entry looks for: entering it follows the herd.
const StateDescriptor kStates[] = {
    StateDescriptor{&CreateStateInPlace<GrazeStateObject>, "BehaviourModule60::GrazeState",
                    Module::kGrazeEntryState, sizeof(GrazeStateObject)},
    MakeStateDescriptor<FleeStateObject>("BehaviourModule60::FleeState"),
    MakeStateDescriptor<RouteStateObject>("BehaviourModule60::RouteState"),
};

}  // namespace

// The state numbers index kStates directly, so the order of that table must match them.
const StateDescriptor* BehaviourModule60::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

size_t BehaviourModule60::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

void BehaviourModule60::SwitchToGraze(BehaviourModule60* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kGrazeState]);
}
void BehaviourModule60::SwitchToFlee(BehaviourModule60* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kFleeState]);
}
void BehaviourModule60::SwitchToRoute(BehaviourModule60* module) {
    StateRunner::SwitchTo(&module->runner, &kStates[kRouteState]);
}

bool BehaviourModule60::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

int32_t BehaviourModule60::GetGrazeSubState() const {
    // The cast below is valid only while the graze state is current; -1 reports any other case.
    if (!InState(kGrazeState)) return -1;
    return static_cast<const GrazeStateObject*>(runner.GetCurrent())->subState;
}

// The pointer leads into the state object, so it must not be kept beyond the graze state.
const AnimationPlayer* BehaviourModule60::GetGrazePlayer() const {
    if (!InState(kGrazeState)) return nullptr;
    return &static_cast<const GrazeStateObject*>(runner.GetCurrent())->player;
}

HerdMemberRecord* BehaviourModule60::GetHerdRecord() const {
    return owner != nullptr ? HerdMemberRecordOf(owner) : nullptr;
}

void BehaviourModule60::ResetSteering() {
    steerVelocity = Vec4{};
    steerHeading = Vec4{};
}

// Pulls the stored heading towards the desired one like a damped spring, with steerVelocity
// carrying its motion between calls. A step of zero gives k = 1 and c = 0 and leaves the heading
// where it was.
Vec4 BehaviourModule60::SmoothHeading(const Vec4& desired) {
    const float dt = StepSeconds(this);
    const float k = std::exp(-dt * kDamping);
    const Vec4 c = Scale(Add(Scale(Sub(steerHeading, desired), kStiffness), steerVelocity), dt);
    steerVelocity = Scale(Sub(steerVelocity, Scale(c, kStiffness)), k);
    const Vec4 h = Add(Scale(Add(c, Sub(steerHeading, desired)), k), desired);
    // Right after a reset, or when the parts cancel out, the sum can be too short to normalise;
    // the desired vector is then taken just as it was passed.
    steerHeading = Length(h) > kEpsilon ? Normal(h) : desired;
    return steerHeading;
}

// One mate in direct flight within field 19 is enough, and the loop stops at the first. Distance
// is horizontal, and the member itself is skipped.
bool BehaviourModule60::IsHerdMateFleeingNear(bool debug) const {
    const HerdMemberRecord* record = GetHerdRecord();
    if (record == nullptr) return false;
    const float radius = Field(record->tuning, 19);
    int32_t count = 0;
    HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
    bool fleeing = false;
    for (int32_t i = 0; i < count && !fleeing; ++i) {
        if (all[i] == record || all[i]->herdState != HerdMemberRecord::kFleeing) continue;
        fleeing = FlatDistanceSq(all[i]->position, record->position) <= radius * radius;
    }
    if (debug) {
        const float drawn = (RandomFloat01() * kDebugSpread + kDebugBase) * radius;
        DebugDraw::Sphere(record->position, drawn, fleeing ? kDebugColourRed : kDebugColourGreen);
    }
    return fleeing;
}

// There are three zones. With field 18 at 5 and field 17 at 20, a player 4 away alarms at any
// angle and one 25 away not at all; at 12 it depends on whether the member lies within field 16
// degrees of the main view's direction.
bool BehaviourModule60::IsAlarmedByPlayer() const {
    const HerdMemberRecord* record = GetHerdRecord();
    const WorldEntity* player = GetPlayerCharacter();
    if (record == nullptr || player == nullptr || record->reactsToPlayer == 0) return false;
    const Vec4 at = PositionOf(player);
    const float d = std::sqrt(FlatDistanceSq(at, record->position));
    if (d <= Field(record->tuning, 18)) return true;
    if (d > Field(record->tuning, 17)) return false;
    const Vec4 toMember = Normal(Flat(Sub(record->position, at)));
    return AngleBetween(MainViewForward(), toMember) <= Field(record->tuning, 16) * kDegrees;
}

// Sweeps one direction for herd mates, the threat and the edge of the navigable surface. A
// negative entry means nothing was hit. With threatOnly set, the herd and navigation tests are
// left out.
BehaviourModule60::Probe BehaviourModule60::ProbeDirection(const Vec4& direction, const Vec4& threatPoint,
                                                           bool threatOnly) const {
    Probe probe;
    const HerdMemberRecord* record = GetHerdRecord();
    if (record == nullptr) return probe;
    const float length = RouteField(record, 2);
    if (!threatOnly) {
        int32_t count = 0;
        HerdMemberRecord* const* all = HerdRegistry::GetAll(&count);
        for (int32_t i = 0; i < count; ++i) {
            if (all[i] == record) continue;
            const float hit = SweepSphereTest(record->position, direction, length, all[i]->position,
                                              RouteField(record, 6) + RouteField(record, 4));
            // Keeps the nearest hit; the first one replaces the negative start value.
            if (hit >= 0.0f && (probe.herd < 0.0f || hit < probe.herd)) probe.herd = hit;
        }
    }
    // A negative field 7 turns the threat test off, as a negative field 8 does for navigation.
    if (RouteField(record, 7) >= 0.0f)
        probe.threat = SweepSphereTest(record->position, direction, length * kProbeFactor, threatPoint,
                                       RouteField(record, 5) + RouteField(record, 7));
    if (!threatOnly && RouteField(record, 8) >= 0.0f && length > 0.0f) {
        const LocationRef here = LocationRef::FromPoint(record->position);
        if (LocationRef::IsValid(here)) {
            NavRayRequest ray;
            ray.flags[0] = 1;
            ray.start = record->position;
            ray.ray = Scale(direction, length);
            // Only a ray that was stopped counts as blocked, and it is stored as a share of the
            // length: stopping at 3 of 4 gives 0.75.
            if (RunSpatialQuery(nullptr, &ray) == NavRayQueries::kStopped)
                probe.navigation = Length(Sub(ray.endPoint, record->position)) / length;
        }
    }
    return probe;
}

// Tries directions ever further from the wanted one and returns the first that does not meet the
// threat. The record must exist, as it is read without a check. If the whole fan is blocked, the
// member heads directly away from the threat.
Vec4 BehaviourModule60::FleeFanDirection(const Vec4& direction) const {
    const HerdMemberRecord* record = GetHerdRecord();
    const WorldEntity* player = GetPlayerCharacter();
    const Vec4 threat = player != nullptr ? PositionOf(player) : record->position;
    const int32_t n = static_cast<int32_t>(RouteField(record, 0));
    if (n >= 0) {
        // Field 1 is the spread to each side: 90 degrees with n = 3 samples 0, 30, -30, 60, -60,
        // 90 and -90. An n of 0 leaves only the middle and must not divide.
        const float step = n == 0 ? 0.0f : RouteField(record, 1) * kDegrees / static_cast<float>(n);
        for (int32_t k = 0; k <= n; ++k) {
            for (const float sign : {1.0f, -1.0f}) {
                if (k == 0 && sign < 0.0f) continue;
                const Vec4 sample = TurnAboutUp(direction, sign * static_cast<float>(k) * step);
                if (ProbeDirection(sample, threat, true).threat < 0.0f) return sample;
            }
        }
    }
    return Normal(Flat(Sub(record->position, threat)));
}

int32_t BehaviourModule60::SearchFreeDirection(const Vec4& direction, bool coin, Vec4* out) const {
    *out = direction;
    const HerdMemberRecord* record = GetHerdRecord();
    const int32_t n = static_cast<int32_t>(RouteField(record, 0));
    // A negative count turns the search off, and the wanted direction passes as free.
    if (n < 0) return kFree;
    const WorldEntity* player = GetPlayerCharacter();
    const Vec4 threat = player != nullptr ? PositionOf(player) : record->position;
    const float step = n == 0 ? 0.0f : RouteField(record, 1) * kDegrees / static_cast<float>(n);
    float smallest = -1.0f;
    bool navigationOnly = true;
    for (int32_t k = 0; k <= n; ++k) {
        for (int32_t side = 0; side < (k == 0 ? 1 : 2); ++side) {
            // With the coin set the positive side is tried first, without it the negative one.
            const float sign = (side == 0) == coin ? 1.0f : -1.0f;
            const Vec4 sample = TurnAboutUp(direction, sign * static_cast<float>(k) * step);
            const Probe probe = ProbeDirection(sample, threat, false);
            // As k grows outwards, the first clear sample is also the smallest turn away from the
            // wanted direction.
            if (probe.herd < 0.0f && probe.threat < 0.0f && probe.navigation < 0.0f) {
                *out = sample;
                return kFree;
            }
            if (probe.herd >= 0.0f || probe.threat >= 0.0f) navigationOnly = false;
            float least = -1.0f;
            for (const float hit : {probe.herd, probe.threat, probe.navigation})
                if (hit >= 0.0f && (least < 0.0f || hit < least)) least = hit;
            if (smallest < 0.0f || least < smallest) smallest = std::max(least, 0.0f);
        }
    }
    // If nothing but the navigation test blocked the samples, the result still counts as free, and
    // out keeps the wanted direction.
    if (navigationOnly) return kFree;
    // Compares the nearest hit of the whole fan with field 3. Either result leaves the wanted
    // direction in out, and a 0 makes the route state stop and pause.
    return smallest >= RouteField(record, 3) ? kBlockedFar : 0;
}

// An invalid location or a missing record counts as blocked, so callers go on to their next
// choice.
bool BehaviourModule60::IsDirectionNavigable(const LocationRef& location, const Vec4& direction) const {
    const ScopedProfile section(&g_navigableProfile);
    const HerdMemberRecord* record = GetHerdRecord();
    if (!LocationRef::IsValid(location) || record == nullptr) return false;
    // The straight query starts at the location's node, so a point off the surface is no pass.
    return RunStraightQuery(location, Scale(direction, Field(record->tuning, 26)), 0, nullptr) ==
           NavRayQueries::kReached;
}

// ---- module operations ----

bool BehaviourModule60::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    const HerdMemberRecord* record = HerdMemberRecordOf(character);
    // The states' polls test the same active flag, so a record that turns inactive later ends the
    // module's state as well.
    return record != nullptr && record->active != 0;
}

bool BehaviourModule60::Update(Character* /*character*/) {
    // The states' IsIdle returns the goOn value of their last tick, so true here means keep
    // running.
    return IsIdle(this);
}

void BehaviourModule60::Activate(Character* /*character*/, uint64_t /*value*/, uint64_t /*secondValue*/) {
    stopRequested = 0;
    ResetSteering();
    moveSpeedValue = 0.0f;
    // Grazing is only the entry point: its Enter moves straight on to the route or to flight if
    // the record already calls for it.
    SwitchToGraze(this);
}

uint64_t BehaviourModule60::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    stopRequested = 1;
    return 0;
}

// Filed under its slot, so a character whose type lists slot 60 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule60>(60);
