/*
 * Brings a character to a target transform, either straight to a location, through an approach
 * object, or along a planned route that leads into a clip's root motion. StartRunner calls
 * BeginApproach, which picks the nearest approach entry and the first state; after that the states
 * poll Locomotion on each tick and request switches on the runner. The states and Update share the
 * node's arrived, blocked and approachModeSet fields: the states start and clear the blocked
 * timer, while Update tests it for a timeout. Reaching the target sets arrived but does not finish
 * the task. OnEnd gives up the approach object and the route before it stops the runner.
 */
#include "tasks/task42a7.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "components/character_component17.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/approach_object.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/locomotion_mode.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/planned_route.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "tasks/character_reads.h"
#include "tasks/move_to_task.h"

namespace {

constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
// The route move's two fixed values, and the character speed route planning assumes.
constexpr float kRouteParamA = 0.5f;
constexpr float kRouteParamB = 1.0f;
constexpr float kPlanningSpeed = 1.5f;

ProfileRecord g_endProfile{"Task42A7::OnEnd"};

TaskTypeDescriptor g_task42A7{};

const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task42A7, "Task42A7", Task42A7::kTypeId, &Task42A7::Create,
                               sizeof(Task42A7), sizeof(Task42A7Params), StateTask::kTypeId);
    return true;
}();

// The cast holds because these states are entered through the runner of a Task42A7 or of a type
// derived from it.
Task42A7* NodeOf(const TaskState* state) {
    return static_cast<Task42A7*>(state->Node());
}

// Bits are only added here, so hints set earlier by other code stay in place.
void SetHint(Character* character, uint8_t bit) {
    uint8_t* hints = LocomotionHintsOf(character);
    *hints = static_cast<uint8_t>(*hints | bit);
}

float HorizontalLength(const Vec4& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

// The state a blocked move goes to: the blocked timer runs and the task waits.
void StartBlockedWait(Task42A7* node) {
    // The wait state does not clear the block, so Update goes on counting toward BlockedTimeout
    // during the hold.
    node->StartBlockedTimer();
    node->EnterWaitState(BlockedHoldTime);
}

// Moves straight to the target location and, while under way, looks for a chance to change to the
// planned route. Each entry clears shortcutTaken, so coming back from a wait or from the route
// state allows a new attempt.
class LocationState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task42A7* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        shortcutTaken = 0;
        if (character == nullptr) return;
        // Works on a copy, so the direction and mode chosen for this move do not leak into the
        // params that later moves start from.
        MoveSettings settings = node->params.settings;
        settings.direction = Transform::Forward(&node->params.targetTransform);
        settings.hasDirection = 1;
        // Once the approach mode has been applied, a restarted move must keep it or the character
        // would fall back to its earlier pace. An approachMoveMode of 3 or more means no override.
        if (node->approachModeSet != 0 && node->params.approachMoveMode < 3)
            settings.moveMode = node->params.approachMoveMode;
        Locomotion::MoveToLocation(EntityOf(character), node->params.targetLocation, settings);
    }
    bool Tick() override {
        Task42A7* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        const int32_t s = Locomotion::GetMoveState(EntityOf(character));
        if (s == Locomotion::kPreparing || s == Locomotion::kMoving) {
            bool taken = shortcutTaken != 0;
            if (node->CanShortcut(&taken) && CurrentTargetOf(character) == nullptr) {
                // Planning can leave the route null, for instance when the character already
                // stands close to the clip's start. The direct move then simply goes on, and the
                // next tick may try again.
                if (node->GetPlannedRoute() == nullptr) node->PlanRoute();
                if (node->GetPlannedRoute() != nullptr) {
                    shortcutTaken = 1;
                    node->EnterRouteState();
                }
            }
        } else if (s == Locomotion::kFailed) {
            if (node->params.waitWhenBlocked != 0) {
                StartBlockedWait(node);
            } else {
                // With no wait asked for, the approach is chosen again at once; a valid approach
                // object wins over another direct move unless intSettingA is 1.
                node->EnterNextState();
            }
        } else if (node->arrived == 0) {
            // Here an idle move counts as arrival just like a stopped one, because only preparing,
            // moving and failed are handled above. RouteState treats idle differently.
            node->MarkArrived();
        }
        // The pending-switch test protects a blocked wait requested earlier in this same tick.
        // Without it the timer that StartBlockedWait just started could be wiped before the wait
        // begins.
        if (node->blocked != 0 && Locomotion::IsUnblocked(EntityOf(character)) &&
            !node->runner.HasPendingSwitch()) {
            node->blocked = 0;
            node->blockedSince = NeverExpires;
        }
        return true;
    }

    uint8_t shortcutTaken = 0;
};

// Moves to the configured approach object. An occupied object starts the blocked timer even when
// the character's own path is free.
class ObjectState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        Task42A7* node = NodeOf(this);
        if (Character* character = node->OwnerCharacter())
            Locomotion::MoveToObject(EntityOf(character), node->approachObject, node->params.settings);
    }
    bool Tick() override {
        Task42A7* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        const int32_t s = Locomotion::GetMoveState(EntityOf(character));
        if (s == Locomotion::kPreparing || s == Locomotion::kMoving) {
            if (node->approachObject == nullptr) return true;
            const bool blockedNow = !Locomotion::IsUnblocked(EntityOf(character));
            if (ApproachObject::IsOccupied(node->approachObject) || blockedNow) {
                node->StartBlockedTimer();
            } else if ((blockedNow ? 1 : 0) != node->blocked &&
                       Locomotion::IsUnblocked(EntityOf(character))) {
                node->blocked = 0;
                node->blockedSince = NeverExpires;
            }
        } else if (s == Locomotion::kFailed) {
            // The approach object is kept, so a later EnterNextState can still return to it if it
            // is valid and intSettingA is not 1.
            node->EnterLocationState();
        } else if (node->arrived == 0) {
            node->MarkArrived();
        }
        return true;
    }
};

// Follows the planned route. Idle means that the move was lost, not that it arrived, so it is
// handled together with failure.
class RouteState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        NodeOf(this)->StartRouteMove();
    }
    bool Tick() override {
        Task42A7* node = NodeOf(this);
        Character* character = node->OwnerCharacter();
        if (character == nullptr) return true;
        const int32_t s = Locomotion::GetMoveState(EntityOf(character));
        if (s == Locomotion::kIdle || s == Locomotion::kFailed) {
            if (node->params.waitWhenBlocked != 0) {
                StartBlockedWait(node);
            } else {
                // Restarting projects the character's present position on the route, so the move
                // resumes from there and not from the route's beginning.
                node->StartRouteMove();
            }
        } else if (s == Locomotion::kMoving) {
            // Arrival can be flagged while the character is still moving, so code that reads
            // arrived must not take it to mean standing still.
            if (node->arrived == 0 && node->ArrivingSoon()) node->MarkArrived();
        } else if (s == Locomotion::kStopped) {
            if (node->arrived == 0) node->MarkArrived();
        }
        return true;
    }
};

class WaitState : public TaskState {
public:
    void OnEntry(const void* argument) override {
        TaskState::OnEntry(argument);
        // The argument must point to a float; a null argument gives a wait of zero seconds.
        seconds = argument != nullptr ? *static_cast<const float*>(argument) : 0.0f;
    }
    bool Tick() override {
        Task42A7* node = NodeOf(this);
        // EnterNextState never picks the route state directly. After a hold the task goes to the
        // object or location state, and the latter may take the route again.
        if (TaskNode::Now(node) - startTime >= SecondsToClockTicks(seconds)) node->EnterNextState();
        return true;
    }

    float seconds = 0.0f;
};

constexpr StateDescriptor kLocationState = MakeStateDescriptor<LocationState>("Task42A7::LocationState");
constexpr StateDescriptor kObjectState = MakeStateDescriptor<ObjectState>("Task42A7::ObjectState");
constexpr StateDescriptor kRouteState = MakeStateDescriptor<RouteState>("Task42A7::RouteState");
constexpr StateDescriptor kWaitState = MakeStateDescriptor<WaitState>("Task42A7::WaitState");

}  // namespace

Task42A7::Task42A7(const Task42A7Params* source) : StateTask(kTypeId) {
    Task42A7Params::Init(&params);
    // The defaults set just before remain in force when no source record is given.
    if (source != nullptr) params = *source;
    NamedRef::InitEmpty(&record);
}

// For derived types, which start from default params. BeginApproach reads params during
// StartRunner, so a derived type must have its values in place by then.
Task42A7::Task42A7(uint64_t derivedType) : StateTask(derivedType) {
    Task42A7Params::Init(&params);
    NamedRef::InitEmpty(&record);
}

Task42A7::~Task42A7() {
    // The runner goes first, because its states reach approachObject through the node.
    StateRunner::Destroy(&runner);
    ApproachObject::Destroy(approachObject);
    approachObject = nullptr;
}

TaskNode* Task42A7::Create(const void* source, void* memory) {
    return CreateTaskNode<Task42A7, Task42A7Params>(source, memory);
}

const TaskTypeDescriptor* Task42A7::StaticType() {
    return TaskTypeRegistry::Built(&g_task42A7);
}

Character* Task42A7::OwnerCharacter() const {
    return CastAnyToCharacter(TaskNode::ResolveOwner(this));
}

size_t Task42A7::GetStateBlockSize() const {
    // The block must fit the largest state, so a new state class has to be added to this list.
    return std::max({sizeof(LocationState), sizeof(ObjectState), sizeof(RouteState), sizeof(WaitState)});
}

void Task42A7::StartRunner() {
    // The size covers the largest entry argument passed to a switch here, which is the wait
    // state's float.
    StartRunnerWith(sizeof(float));
    if (approachObject == nullptr) approachObject = ApproachObject::Create();
    plannedRoute = nullptr;
    RouteRef::Init(&plannedRouteRef);
    arrived = 0;
    approachModeSet = 0;
    entryIndex = -1;
    approachDistance = -1.0f;
    BeginApproach();
    // Applies the switch that BeginApproach requested, so the first state is entered before this
    // method returns.
    StateRunner::Sync(&runner);
}

// Resets the approach and chooses the first state. The entry is fixed here from the character's
// position; EnterNextState later reuses it without a new search.
void Task42A7::BeginApproach() {
    Character* character = OwnerCharacter();
    NamedRef::Assign(&record, [this] {
        NamedRef ref;
        NamedRef::Init(&ref, params.recordName, kApproachRecordNamespace);
        return ref;
    }());
    const auto* approach = static_cast<const ApproachRecord*>(NamedRef::Get(&record));
    const Vec4 at = character != nullptr ? EntityOf(character)->transform.position : Vec4{};
    entryIndex = ApproachEntries::FindNearest(approach, at, kEntrySearchRadius);
    plannedRoute = nullptr;
    RouteRef::Init(&plannedRouteRef);
    arrived = 0;
    approachModeSet = 0;
    approachDistance = -1.0f;
    // Covers a missing record as well as an index outside it. In both cases approachDistance stays
    // at -1, which turns off the distance-based change of move mode in Update and StartRouteMove.
    const bool inRecord = approach != nullptr && entryIndex >= 0 && entryIndex < approach->count;
    if (inRecord) approachDistance = approach->entries[entryIndex].approachDistance;
    if (character != nullptr && Entity::QueryApproachHint(EntityOf(character))) SetHint(character, kHintHold);
    if (params.settings.intSettingA == 1) {
        EnterLocationState();
    } else if (inRecord && approachObject != nullptr) {
        ApproachObject::Configure(approachObject, approach, entryIndex, EntityOf(character),
                                  params.settings.engineKey, params.settings.floatSettingB);
        FollowSetting setting;
        ObjectFollowTarget::ApplySetting(approachObject, setting, 1);
        // Validity is tested after configuring, since that result decides whether the object can
        // be used. If it cannot, no switch is pending and the location state below becomes the
        // default.
        if (ObjectFollowTarget::IsValid(approachObject)) EnterObjectState();
    }
    if (!runner.HasPendingSwitch()) EnterLocationState();
}

void Task42A7::EnterNextState() {
    if (params.settings.intSettingA == 1) {
        EnterLocationState();
    } else if (approachObject != nullptr && ObjectFollowTarget::IsValid(approachObject)) {
        EnterObjectState();
    }
    // Called from inside a state: the switch is applied by the node's next sync.
    if (!runner.HasPendingSwitch()) EnterLocationState();
}

void Task42A7::EnterLocationState() {
    StateRunner::SwitchTo(&runner, &kLocationState);
}

void Task42A7::EnterObjectState() {
    StateRunner::SwitchTo(&runner, &kObjectState);
}

void Task42A7::EnterRouteState() {
    StateRunner::SwitchTo(&runner, &kRouteState);
}

void Task42A7::EnterWaitState(float seconds) {
    StateRunner::SwitchTo(&runner, &kWaitState, &seconds, sizeof(seconds));
}

// Builds the route once and keeps it until BeginApproach or OnEnd drops it. Each early return
// leaves plannedRoute null, which callers must check for.
void Task42A7::PlanRoute() {
    if (plannedRoute != nullptr) return;
    Character* character = OwnerCharacter();
    AnimationComponent* animation =
        character != nullptr ? Entity::GetAnimationComponent(EntityOf(character)) : nullptr;
    const AnimClip* clip = AnimationComponent::GetResource(animation, params.settings.engineKey);
    if (clip == nullptr) return;
    const int32_t mode = params.settings.moveMode;
    // Modes 0 to 2 have their own factor and the rest share the fourth: mode 2 reads entry 2,
    // while modes -1 and 5 both read entry 3.
    const float factor = kRouteSpeedFactors[mode >= 0 && mode <= 2 ? mode : 3];
    // Where the clip starts for its root to be at the target at the given time.
    Transform origin;
    Transform::InitIdentity(&origin);
    Transform sampled;
    if (!AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip,
                                    params.settings.floatSettingB, origin, kRootTrack, &sampled))
        return;
    // Sampling from identity gives the root's travel in clip space, so it is turned into the
    // target's frame before being subtracted. With an unrotated target at x 10, z 4 and a sampled
    // travel of z 2, the clip must start at x 10, z 2.
    const Vec4 offset = Transform::Rotate(&params.targetTransform, sampled.position);
    const Vec4 start = params.targetTransform.position - offset;
    const Vec4 here = EntityOf(character)->transform.position;
    const float dx = here.x - start.x;
    const float dz = here.z - start.z;
    // Height is ignored. A character this near the start point needs no route, so the direct move
    // carries on.
    if (std::sqrt(dx * dx + dz * dz) <= kRouteStartReach || std::fabs(dx) + std::fabs(dz) <= kRouteStartReach)
        return;
    BufferScope scope(routeBuffer, kRouteBufferSize);
    // The offset and the planned length scale by the same factor. A factor of 2 doubles the offset
    // and makes the length 1.5 * 2 = 3 times kRouteLengthSeconds.
    plannedRoute = Locomotion::PlanRoute(&scope, here, params.targetTransform, offset * factor,
                                         kPlanningSpeed * factor * kRouteLengthSeconds);
    plannedRouteRef = plannedRoute != nullptr ? RouteRef::Make(plannedRoute) : RouteRef{};
}

void Task42A7::StartRouteMove() {
    Character* character = OwnerCharacter();
    // A route move needs a planned route and a character without a current target. Otherwise the
    // task falls back to the location state, also when this is called as a retry.
    if (character == nullptr || plannedRoute == nullptr || CurrentTargetOf(character) != nullptr) {
        EnterLocationState();
        return;
    }
    const float start = Locomotion::ProjectOnRoute(plannedRoute, EntityOf(character)->transform.position);
    MoveSettings settings = params.settings;
    settings.direction = Transform::Forward(&params.targetTransform);
    settings.hasDirection = 1;
    const Vec4 startPoint = RouteRecord::PointAt(plannedRoute, start);
    if (approachModeSet != 0) {
        // The approach mode was applied before, so it is used again whatever the distance is now.
        if (params.approachMoveMode < 3) settings.moveMode = params.approachMoveMode;
    } else if (approachDistance >= 0.0f && params.approachMoveMode < 3 &&
               Distance3(startPoint, params.targetTransform.position) <= approachDistance) {
        approachModeSet = 1;
        settings.moveMode = params.approachMoveMode;
    }
    Locomotion::MoveAlongRoute(EntityOf(character), plannedRoute, start, 0.0f, kRouteParamA, kRouteParamB,
                               settings);
}

void Task42A7::MarkArrived() {
    // Makes arrival a one-time step: the status bit is raised at most once until BeginApproach
    // clears arrived. The flag is set even when the owner cannot be resolved.
    if (arrived != 0) return;
    arrived = 1;
    Character* character = OwnerCharacter();
    if (character == nullptr) return;
    uint64_t module = 0;
    ActiveModuleIdOf(character, &module);
    if (module == kArrivalModule) *StatusFlagWordOf(character) |= kArrivedStatusBit;
}

// Estimates the time to arrival from the velocity along the horizontal line to the target. A
// nearly still character does not count as arriving, however close it is.
bool Task42A7::ArrivingSoon() const {
    const Character* character = OwnerCharacter();
    if (character == nullptr) return false;
    const Vec4 target = LocationRef::GetPosition(params.targetLocation);
    const Vec4 own = EntityOf(character)->transform.position;
    const Vec4 c{target.x - own.x, 0.0f, target.z - own.z, 0.0f};
    Vec4 v;
    CharacterMotionOf(character, &v);
    if (Length3(v) < kArrivalMinSpeed) return false;
    const float distance = HorizontalLength(c);
    // Standing exactly over the target gives a zero vector and avoids dividing by zero.
    const Vec4 unit = distance > 0.0f ? c * (1.0f / distance) : Vec4{};
    const float l = Dot3(unit, v);
    const float* radius = Locomotion::GetRadius(EntityOf(character));
    // A negative value means moving away. If the target is still inside the character's radius, it
    // has just been passed, which counts as arrival.
    if (l < 0.0f && radius != nullptr && *radius > distance) return true;
    // Distance over speed gives seconds: 3 metres at 2 metres per second is 1.5, which is then
    // compared with kArrivalSeconds. The minimum is tested first so that a tiny speed never
    // becomes the divisor.
    return std::fabs(l) > kArrivalMinShare && distance / std::fabs(l) < kArrivalSeconds;
}

// Allows the change to the route when the target lies in the character's own navigation region and
// straight lines are clear. Before planning, one line to the target is tested; afterwards, a line
// from the character to each route point. The flag behind shortcutTaken is read, not written.
bool Task42A7::CanShortcut(bool* shortcutTaken) const {
    const Character* character = OwnerCharacter();
    if (character == nullptr || *shortcutTaken || params.settings.intSettingA != 1) return false;
    const LocationRef here = LocationRef::FromPoint(EntityOf(character)->transform.position);
    const NavRegion* region = LocationRef::GetRegion(&here);
    if (region == nullptr || region != LocationRef::GetRegion(&params.targetLocation)) return false;
    if (CurrentTargetOf(character) != nullptr) return false;
    const Vec4 from = EntityOf(character)->transform.position;
    if (plannedRoute == nullptr)
        return RunStraightQuery(here, LocationRef::GetPosition(params.targetLocation) - from, 0, nullptr) ==
               NavRayQueries::kReached;
    for (int32_t i = 0; i < plannedRoute->pointCount; ++i)
        if (RunStraightQuery(here, plannedRoute->points[i] - from, 0, nullptr) != NavRayQueries::kReached)
            return false;
    return true;
}

void Task42A7::StartBlockedTimer() {
    // A running timer keeps its first start, so a block that lasts through several waits is
    // measured as a whole.
    if (blocked != 0) return;
    blocked = 1;
    blockedSince = TaskNode::Now(this);
}

const void* Task42A7::GetEntryValue() const {
    const auto* approach = static_cast<const ApproachRecord*>(NamedRef::Get(&record));
    // An entryIndex of -1 means no entry was found. The returned pointer refers into the record's
    // own entries, so it must not outlive the reference held in record.
    if (approach == nullptr || approach->entries == nullptr || entryIndex < 0 ||
        entryIndex >= approach->count)
        return nullptr;
    return &approach->entries[entryIndex];
}

void Task42A7::OnEnd() {
    const uint64_t endProfileStart = ProfileScope::Begin(&g_endProfile);
    // Release is not destruction: the pointer stays set and the destructor destroys the object
    // later.
    if (approachObject != nullptr) ApproachObject::Release(approachObject);
    if (plannedRoute != nullptr) {
        // The route pointer and its reference are cleared together, so neither is left naming a
        // released route.
        Locomotion::ReleaseRoute(plannedRoute);
        plannedRoute = nullptr;
        RouteRef::Init(&plannedRouteRef);
    }
    ProfileScope::End(&g_endProfile, endProfileStart);
    StopRunner();
    TaskNode::OnEnd();
}

// Prepares hints, the block timeout and the near state before handing over to StateTask::Update.
// That base call is made on each path except the one where a block timeout finishes the task.
void Task42A7::Update() {
    Character* character = OwnerCharacter();
    if (character == nullptr) {
        StateTask::Update();
        return;
    }
    // Changes the pace of the move under way without restarting it. The approachModeSet flag keeps
    // this to a single call per approach and tells later moves to keep the mode.
    if (params.settings.intSettingA == 1 && approachDistance >= 0.0f && params.approachMoveMode < 3 &&
        approachModeSet == 0 && Locomotion::GetRemainingPathLength(EntityOf(character)) < approachDistance) {
        Locomotion::SetMoveMode(EntityOf(character), params.approachMoveMode);
        approachModeSet = 1;
    }
    bool playerNear = false;
    // The block timeout is tested inside this branch, so it does not fire while there is no player
    // character.
    if (const WorldEntity* player = GetPlayerCharacter()) {
        if (Entity::QueryApproachHint(EntityOf(character))) SetHint(character, kHintHold);
        if (params.waitWhenBlocked != 0) {
            if (blocked != 0) {
                if (TaskNode::Now(this) - blockedSince > SecondsToClockTicks(BlockedTimeout)) {
                    // Nothing in this file resets this flag. If the task does not finish, later
                    // updates hold the character and no longer ask it to step aside.
                    blockTimedOut = 1;
                    if (params.finishOnBlockTimeout != 0) {
                        TaskNode::Finish(this, kBlockTimeout);
                        return;
                    }
                }
            } else {
                blockedSince = NeverExpires;
            }
            if (blockTimedOut != 0) {
                SetHint(character, kHintHold);
            } else if (auto* stepAside = dynamic_cast<CharacterComponent17*>(
                           OwnerComponentOf(character, CharacterComponent17::kSlot))) {
                stepAside->RequestStep();
            }
            if (approachObject != nullptr && blockTimedOut == 0) {
                // Height has its own limit, so a player on another floor directly above the object
                // does not count as near. After a timeout the test is skipped and the object is
                // told the player is far.
                const Vec4 object = ObjectFollowTarget::GetPosition(approachObject);
                const Vec4 p = player->transform.position;
                playerNear = HorizontalLength(p - object) <= kPlayerNearDistance &&
                             std::fabs(p.y - object.y) <= kPlayerNearHeight;
            }
            SetHint(character, kHintNear);
        } else if (params.settings.flagA != 0 &&
                   Distance3(player->transform.position, params.targetTransform.position) <=
                       kPlayerTargetDistance) {
            SetHint(character, kHintNear);
        }
    }
    if (approachObject != nullptr) {
        if (playerNear) {
            ApproachObject::Near(approachObject);
        } else {
            ApproachObject::Far(approachObject);
        }
    }
    StateTask::Update();
}

// Fixes the node's pointers after its memory moves by delta. Only addresses from low up to but not
// including high are shifted: with low 0x1000, high 0x2000 and delta 0x500, 0x1800 becomes 0x1d00
// while 0x2000 stays.
void Task42A7::Relocate(ptrdiff_t delta, const void* low, const void* high) {
    StateTask::Relocate(delta, low, high);
    const auto moved = [&](const void* p) {
        const auto at = reinterpret_cast<uintptr_t>(p);
        return at >= reinterpret_cast<uintptr_t>(low) && at < reinterpret_cast<uintptr_t>(high);
    };
    if (approachObject != nullptr) {
        ApproachObject::Relocate(approachObject, delta, low, high);
        if (moved(approachObject))
            approachObject =
                reinterpret_cast<ApproachObject*>(reinterpret_cast<uintptr_t>(approachObject) + delta);
    }
    if (plannedRoute != nullptr) {
        if (moved(plannedRoute))
            plannedRoute = reinterpret_cast<RouteRecord*>(reinterpret_cast<uintptr_t>(plannedRoute) + delta);
        // Runs even when the route itself did not move, since pointers held inside it may still
        // fall in the moved range.
        Locomotion::RelocateRoute(plannedRoute, delta, low, high);
    }
}
