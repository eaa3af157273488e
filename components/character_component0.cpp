/*
 * Carries one movement request at a time from submission to its end. A submitted move or turn
 * waits as pendingRequest until Tick can accept it; it then becomes currentRequest, picks a
 * locomotion mode and animation set, and is handed to the current state of the runner. Tick also
 * detects passing the path's end and writes the result to the animation's motion record. LateTick
 * then stores the owner's transform in the trail and measures the remaining distance, and the next
 * Tick compares positions against that sample, so the two steps must alternate in this order.
 * Requests, states and path helpers share the followed path, steerDirection, activeMode and
 * endMode.
 */
#include "components/character_component0.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/movement_states.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

float Movement::gDefaultSpeedScale = 1.0f;
// SteerTowards multiplies this by the frame step to get the share of the remaining angle covered
// in one call. At 0.02 s, 6.0 gives 0.12, so a gap of 90 degrees closes by 10.8. The share is
// taken anew from what is left, so the turn slows as it nears its goal.
float Movement::gSteerTurnRate = 6.0f;

using namespace Movement;

namespace {

// Goes through a transform with no translation, so the result is the vector turned by q and
// nothing else.
Vec4 Rotate(const Quat& q, const Vec4& v) {
    const Transform t{{0.0f, 0.0f, 0.0f, 1.0f}, q};
    return Transform::Rotate(&t, v);
}

Quat LookAlong(const Vec4& direction) {
    Quat out;
    Quat::FromDirection(&out, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return out;
}

// Compares the squared length, which saves the root; a vector of length 1 + e is therefore off by
// about 2e when held against the tolerance.
bool IsUnitLength(const Vec4& v) {
    return std::fabs(Dot3(v, v) - 1.0f) <= kUnitTolerance;
}

// The horizontal unit direction of the path's segment nearest `point`, zero without one.
Vec4 NearestSegmentDirection(const PathObject* path, const Vec4& point) {
    const int32_t segment = PathOps::FindNearestSegment(path, point);
    // A path of fewer than two points has no segment. A segment that runs straight up or down also
    // ends as zero, through the fallback of NormalizeOr.
    if (segment < 0) return Vec4{};
    return NormalizeOr(Horizontal(path->points[segment + 1] - path->points[segment]), Vec4{});
}

// Gives the owner's own path object, not a copy, and null when there is no owner, no point in the
// path, or the path is not flagged as produced. StartMove copies it through AssignPath before
// following it.
const PathObject* OwnerNavPath(const Character* owner) {
    if (owner == nullptr) return nullptr;
    const PathObject* path = PathOf(owner);
    if (path->count <= 0) return nullptr;
    return (path->flags & PathObject::kProducedFlag) != 0 ? path : nullptr;
}

}  // namespace

// ---- records ----

void MovementTrail::Push(MovementTrail* trail, const TrailSample& sample) {
    // A full ring gives up its oldest sample: head moves on by one and count drops, to be raised
    // again below. This keeps head at the oldest sample and writeIndex at the next free slot, head
    // + count being equal to writeIndex modulo the capacity.
    if (trail->count == kCapacity && trail->count > 0) {
        --trail->count;
        trail->head = (trail->head + 1) % kCapacity;
    }
    trail->samples[trail->writeIndex] = sample;
    trail->writeIndex = (trail->writeIndex + 1) % kCapacity;
    ++trail->count;
}

// Age 0 is the newest sample, which lies one slot before writeIndex. Adding the capacity keeps the
// left side of the modulo from going negative: with writeIndex 0 and age 0 it yields the last slot
// of the ring. An age the trail does not reach gives null.
const TrailSample* MovementTrail::Recent(const MovementTrail* trail, int32_t age) {
    if (age < 0 || age >= trail->count) return nullptr;
    return &trail->samples[(trail->writeIndex - 1 - age + kCapacity) % kCapacity];
}

void PathFollowState::AssignPath(PathFollowState* state, const PathObject* source, bool refreshEnd) {
    // Read before the path is overwritten, since the decision below is about the path that was
    // followed until now.
    const bool wasReady = IsReady(state);
    // A single point has no direction, and a path whose points are not all ready cannot be
    // followed to its end. Either one drops the held path instead of keeping the old one.
    if (source->count <= 1 || ReadyCount(source) < source->count) {
        Clear(state);
        return;
    }
    state->active = 1;
    PathObject::Assign(&state->path, source);
    // The copy is as computed as its source.
    state->path.flags = static_cast<uint8_t>((state->path.flags & ~PathObject::kPathFlagMask) |
                                             (source->flags & PathObject::kPathFlagMask));
    // Without refreshEnd, a path that was already being followed keeps its lastPoint and end plane
    // while its points are replaced.
    if (!refreshEnd && wasReady) return;
    state->lastPoint = source->points[source->count - 1];
    const Vec4 previous = source->points[source->count - 2];
    const Vec4 d = NormalizeOr(Horizontal(state->lastPoint - previous), kForward);
    // The end plane passes through the last point with its normal facing back along the last
    // segment. For a segment ending at (0, 0, 5) and running along +z, n is (0, 0, -1) and w is 5;
    // a point at z = 3 gives 2, positive before the end, and one beyond it gives a negative value.
    const Vec4 n = {-d.x, -d.y, -d.z, 0.0f};
    state->endPlane = {n.x, n.y, n.z, -Dot3(n, state->lastPoint)};
}

// Leaves the stored points and the end plane as they are; FinishRequest zeroes the plane on its
// own.
void PathFollowState::Clear(PathFollowState* state) {
    state->active = 0;
    state->path.count = 0;
    state->lastPoint = Vec4{};
}

// Projects the point on each segment, held within the segment's ends, and keeps the smallest
// distance, height included. Equal distances keep the earlier segment. The result i always has a
// point i + 1; a path of fewer than two points gives -1.
int32_t PathOps::FindNearestSegment(const PathObject* path, const Vec4& point) {
    int32_t best = -1;
    float bestDistanceSq = 0.0f;
    for (int32_t i = 0; i + 1 < path->count; ++i) {
        const Vec4 a = path->points[i];
        const Vec4 ab = path->points[i + 1] - a;
        const float lengthSq = Dot3(ab, ab);
        // A segment of almost no length would divide by nearly zero, so it is treated as its start
        // point.
        const float t = lengthSq > kEpsilon ? std::clamp(Dot3(point - a, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const float distanceSq = DistanceSquared3(point, a + ab * t);
        if (best < 0 || distanceSq < bestDistanceSq) {
            best = i;
            bestDistanceSq = distanceSq;
        }
    }
    return best;
}

float PathOps::GetLength(const PathObject* path) {
    float length = 0.0f;
    for (int32_t i = 0; i + 1 < path->count; ++i) length += Distance3(path->points[i], path->points[i + 1]);
    return length;
}

// Adds the lengths of the segments before the nearest one to the projection on that one. On the
// path (0,0,0), (4,0,0), (4,0,4) the point (5,0,1) is nearest to the second segment with t = 0.25,
// which gives 4 + 1 = 5. LateTick subtracts this from the full length of 8 and gets 3 remaining.
float PathOps::DistanceAlong(const PathObject* path, const Vec4& point) {
    const int32_t segment = FindNearestSegment(path, point);
    if (segment < 0) return 0.0f;
    float along = 0.0f;
    for (int32_t i = 0; i < segment; ++i) along += Distance3(path->points[i], path->points[i + 1]);
    const Vec4 a = path->points[segment];
    const Vec4 ab = path->points[segment + 1] - a;
    const float lengthSq = Dot3(ab, ab);
    if (lengthSq <= kEpsilon) return along;
    const float t = std::clamp(Dot3(point - a, ab) / lengthSq, 0.0f, 1.0f);
    return along + t * std::sqrt(lengthSq);
}

// ---- life cycle ----

CharacterComponent0::CharacterComponent0() = default;

// Also runs when OnAttach fails within Create, so the runner's Destroy is reached after an Init
// that returned false.
CharacterComponent0::~CharacterComponent0() {
    StateRunner::Destroy(&runner);
}

// Returns null both when there is no memory and when attaching fails; in either case the caller
// has nothing to release.
CharacterComponent0* CharacterComponent0::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent0));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent0));
    auto* component = new (block) CharacterComponent0();
    if (OnAttach(component, character)) return component;
    // A component without its runner could take no request: none is made.
    delete component;
    return nullptr;
}

// The entity has to be set first: ResetTrail takes its first sample from it, and the motion mode
// and set names are prepared for it. A false result, given when the runner cannot be initialised,
// makes Create drop the component.
bool CharacterComponent0::OnAttach(CharacterComponent0* c, Character* owner) {
    c->entity = EntityOf(owner);
    c->desiredDirection = kForward;
    c->motionMode = Entity::GetMotionMode(EntityOf(owner));
    MovementRequest::Clear(&c->pendingRequest);
    MovementRequest::Clear(&c->currentRequest);
    MovementRequest::Clear(&c->previousRequest);
    ResetTrail(c);
    c->requestStatus = kStatusIdle;
    PathFollowState::Clear(&c->path);
    c->values.count = 0;
    c->routeUsable = 0;
    c->hasLocomotionSets = BuildSetNames(c) ? 1 : 0;
    std::fill(std::begin(c->modeOverride), std::end(c->modeOverride), 0);
    std::fill(std::begin(c->modeResolved), std::end(c->modeResolved), 0);
    c->modeTimestamp = kNeverTime;
    if (!StateRunner::Init(&c->runner, c, MovementStates::LargestState(), MovementStates::LargestArgument()))
        return false;
    // The component ticks its states from its own two steps; the scheduler's pass leaves them.
    StateRunner::SetOwnerTicks(&c->runner, true);
    StateRunner::SwitchTo(&c->runner, &MovementStates::kIdle);
    StateRunner::Sync(&c->runner);
    return true;
}

// To be called once the component has been moved by delta bytes. trail.samples normally points at
// the ring inside the component and still holds the old address, so it is shifted; a pointer to
// somewhere outside the old block is left alone. The runner adjusts its own pointers.
void CharacterComponent0::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    runner.Relocate(delta, oldBegin, oldEnd);
    const auto* at = reinterpret_cast<const uint8_t*>(trail.samples);
    if (at >= static_cast<const uint8_t*>(oldBegin) && at < static_cast<const uint8_t*>(oldEnd)) {
        trail.samples = reinterpret_cast<TrailSample*>(reinterpret_cast<uintptr_t>(trail.samples) + delta);
    }
}

// ---- the owner ----

Character* CharacterComponent0::Owner() const {
    return OwnerCharacterOf(entity);
}

Vec4 CharacterComponent0::OwnerForward() const {
    return entity != nullptr ? Rotate(entity->transform.rotation, kForward) : kForward;
}

// Gives the steering direction while steering, and also while a move waits to be taken, unless the
// component is only orienting. WriteLocomotionOutput applies the same rule to its facing, so the
// two have to be changed together.
Vec4 CharacterComponent0::FacingDirection() const {
    const bool moveWaits = pendingRequest.kind == MovementRequest::kMove && orientOnly == 0;
    return IsSteering() || moveWaits ? steerDirection : OwnerForward();
}

Vec4 CharacterComponent0::OwnerPosition() const {
    return entity != nullptr ? entity->transform.position : Vec4{};
}

float CharacterComponent0::OwnerRadius() const {
    return entity != nullptr ? NavAgent::GetRadius(entity) : 0.0f;
}

Vec4 CharacterComponent0::OwnerVelocity() const {
    Vec4 velocity;
    if (Character* owner = Owner()) VelocityOf(owner, &velocity);
    return velocity;
}

// The newest sample is pushed at the end of LateTick, so during Tick this is where the owner stood
// after the previous late step. Right after ResetTrail it is the place where the trail was reset.
Vec4 CharacterComponent0::PreviousPosition() const {
    const TrailSample* last = MovementTrail::Recent(&trail, 0);
    return last != nullptr ? last->transform.position : OwnerPosition();
}

GameTime CharacterComponent0::OwnerClock() const {
    return NowOf(entity);
}

float CharacterComponent0::FrameStepSeconds() const {
    return GetFrameDeltaTime();
}

Vec4 CharacterComponent0::ReferenceVector() const {
    const MovementState* state = CurrentState();
    return state != nullptr ? state->ReferenceVector() : kForward;
}

// The cast relies on the runner holding nothing but MovementState objects. The result is null
// while no state is current, and callers test for that.
MovementState* CharacterComponent0::CurrentState() const {
    return static_cast<MovementState*>(runner.GetCurrent());
}

bool CharacterComponent0::IsInSelectedActionState() const {
    return IsInState(MovementStates::kSelectedAction.nameHash);
}
bool CharacterComponent0::IsInStopState() const {
    return IsInState(MovementStates::kStop.nameHash);
}
bool CharacterComponent0::IsInMotionModeChangeState() const {
    return IsInState(MovementStates::kMotionModeChange.nameHash);
}
bool CharacterComponent0::IsInClipActionState() const {
    return IsInState(MovementStates::kClipAction.nameHash);
}

// ---- requests ----

uint32_t CharacterComponent0::SubmitRequest(CharacterComponent0* c, const MovementRequest& request) {
    // There is one waiting slot: a new request replaces one that has not been taken yet. Nothing
    // starts here, as Tick takes the request once CanAccept allows it. The returned counter value
    // identifies this submission.
    ++c->requestCounter;
    c->pendingRequest = request;
    c->requestStatus = kStatusPending;
    return c->requestCounter;
}

void CharacterComponent0::SubmitMove(CharacterComponent0* c, const MoveSpec& spec) {
    MovementRequest request = spec.fields;
    // The kind and the target flag are set here whatever spec.fields holds, so the flag always
    // agrees with whether a target was given.
    request.targetFlag = spec.target != 0 ? 1 : 0;
    request.kind = MovementRequest::kMove;
    ++c->requestCounter;
    c->pendingRequest = request;
    c->requestStatus = kStatusPending;
    if (spec.target != 0) c->AttachTarget(spec.target, spec.fields.facing);
}

void CharacterComponent0::SubmitTurn(CharacterComponent0* c, const TurnSpec& spec) {
    MovementRequest request;
    MovementRequest::Clear(&request);
    request.kind = MovementRequest::kTurn;
    request.facing = spec.facing;
    request.endMode = spec.endMode;
    request.valueB = spec.valueB;
    request.flagC = spec.flagC;
    request.mode = LocomotionModeSelector::kNone;
    request.index = -1;
    request.timeLimit = kLowUnit;
    // The radius is never smaller than the owner's own: a requested 0.2 with an owner radius of
    // 0.4 becomes 0.4.
    request.arriveRadius = std::max(spec.radius, c->OwnerRadius());
    request.flags[0] = spec.flag;
    request.direction = Vec4{};
    // For a turn, point holds the wanted forward direction and not a position in the world.
    request.point = Rotate(spec.facing, kForward);
    ++c->requestCounter;
    c->pendingRequest = request;
    c->requestStatus = kStatusPending;
}

// Compares kind and mode and nothing more, so a move in another direction or with another facing
// still counts as the running one. The mode is checked against requestedMode, which
// SetRequestedMode can change after the request was taken.
bool CharacterComponent0::IsRunningRequest(const CharacterComponent0* c, const MovementRequest& request) {
    return c->requestStatus == kStatusRunning && request.kind == c->currentRequest.kind &&
           request.mode == c->requestedMode.mode;
}

void CharacterComponent0::ApplyTurnSpec(CharacterComponent0* c, const FacingSpec& spec) {
    c->targetFacing = spec.facing;
    c->endMode = spec.endMode;
    c->requestValueB = spec.valueB;
    c->requestFlagC = spec.flagC;
    c->endMode = 0;
    c->requestedMode.isExplicit = 0;
    c->orientOnly = 1;
    c->endApproached = 0;
    // A turn follows no path. Dropping the one left by an earlier move keeps CorrectPathEnd and
    // DetectEndPassed from acting on it.
    PathFollowState::Clear(&c->path);
}

void CharacterComponent0::TakePendingRequest(CharacterComponent0* c) {
    const MovementRequest& request = c->pendingRequest;
    switch (request.kind) {
        case MovementRequest::kTurn:
            ApplyTurnSpec(c, FacingSpec{request.facing, request.endMode, request.valueB, request.flagC});
            if (MovementState* state = c->CurrentState()) state->TakeTurnRequest(request);
            c->requestStatus = kStatusRunning;
            break;
        case MovementRequest::kMove:
            // StartMove gets the waiting request itself because CheckTargetBehind may set its
            // targetFlag; the change is then part of what is copied to currentRequest below.
            c->requestStatus = StartMove(c, &c->pendingRequest) ? kStatusRunning : kStatusFailed;
            break;
        default:
            c->requestStatus = kStatusFailed;
            break;
    }
    // Shifted after the start, so while a request is being taken currentRequest is still the one
    // before it. A request that failed to start moves through here too and is found in
    // currentRequest with the status set to failed.
    c->previousRequest = c->currentRequest;
    c->currentRequest = c->pendingRequest;
    MovementRequest::Clear(&c->pendingRequest);
    StateRunner::Sync(&c->runner);
}

bool CharacterComponent0::StartMove(CharacterComponent0* c, MovementRequest* move) {
    const MovementRequest& request = *move;
    const int32_t slot = std::clamp(request.mode, 0, 2);
    // The override is stored for a real mode only. A mode outside 0 to 2 is clamped to a valid
    // slot but writes nothing, so the overrides of the other modes survive.
    if (request.mode >= 0 && request.mode < 3) {
        c->modeOverride[slot] = request.modeOverride;
        c->modeResolved[slot] = 0;
    }
    const LocomotionData* data = Entity::GetLocomotionData(c->entity);
    if (data == nullptr) return false;
    RefreshSetEntries(c, data);
    bool anyUsable = false;
    for (const LocomotionSetEntry* entry : c->setEntries)
        anyUsable = anyUsable || LocomotionData::EntryIsUsable(entry);
    // One usable entry among the three modes is enough, even if it is not the requested mode's.
    // The refusals up to this point come before the path, direction and facing are touched, so
    // these keep their former values.
    if (!anyUsable) return false;

    PathFollowState::Clear(&c->path);
    const Vec4 flat = Horizontal(request.direction);
    // A direction with almost no horizontal part becomes zero, which makes the next step take the
    // direction of the owner's path, if it follows one.
    c->desiredDirection = Dot3(flat, flat) < kEpsilon ? Vec4{} : NormalizeOr(flat, Vec4{});
    if (const PathObject* ownerPath = request.followOwnerPath != 0 ? OwnerNavPath(c->Owner()) : nullptr) {
        const Vec4 along = NearestSegmentDirection(ownerPath, c->OwnerPosition());
        // On a path longer than kHalfUnit the nearest segment decides the direction. On a shorter
        // one, where a segment says little about the heading, the requested direction stays if it
        // is of unit length.
        if (PathOps::GetLength(ownerPath) > kHalfUnit || !IsUnitLength(c->desiredDirection))
            c->desiredDirection = along;
        PathFollowState::AssignPath(&c->path, ownerPath, true);
    }
    c->requestedMode = LocomotionModeSelector{};
    c->requestedMode.isExplicit = 1;
    c->requestedMode.alternative = request.alternative == 1 ? 1 : 0;
    c->requestedMode.mode = request.mode;
    c->endApproached = 0;

    // requestedMode was just made explicit and ResolveMode copies that flag, so the earlier value
    // is kept here and put back; taking a request does not by itself make activeMode explicit.
    const uint8_t wasExplicit = c->activeMode.isExplicit;
    c->activeMode = ResolveMode(c, c->requestedMode);
    c->activeMode.isExplicit = wasExplicit;
    SelectModeAnimationSet(c, c->activeMode.mode);

    c->orientOnly = 0;
    c->targetFacing = request.facing;
    c->endMode = request.endMode;
    c->requestValueB = request.valueB;
    c->requestFlagC = request.flagC;
    // Has to come after targetFacing and endMode are set, because the check reads both, and before
    // the state takes the request, so that the state sees a targetFlag the check has set.
    if (PathFollowState::IsReady(&c->path)) {
        bool passed = false;
        CheckTargetBehind(c, move, &passed);
    }
    if (MovementState* state = c->CurrentState()) state->TakeMoveRequest(request);
    // A move taken while the mode was already explicit keeps the time stamp it had.
    if (wasExplicit == 0 && request.kind == MovementRequest::kMove) c->modeTimestamp = c->OwnerClock();
    return true;
}

// Stores the outcome and moves the finished request to previousRequest. The remaining distance of
// -1 stands for no path, and clearing rateValid sends GetNormalizedSpeed back to working from that
// distance. A waiting request is not touched.
void CharacterComponent0::FinishRequest(CharacterComponent0* c, int32_t status) {
    c->requestStatus = status;
    PathFollowState::Clear(&c->path);
    c->path.endPlane = Vec4{};
    c->previousRequest = c->currentRequest;
    MovementRequest::Clear(&c->currentRequest);
    c->remainingDistance = -1.0f;
    c->stride.rateValid = 0;
    c->stride.stridesLeft = 0.0f;
}

void CharacterComponent0::Stop(CharacterComponent0* c, bool notify) {
    // Starts the trail anew where the owner stands, so PreviousPosition no longer refers to a
    // place from before the stop.
    ResetTrail(c);
    if (notify) c->OnStopNotification(nullptr, 2);
    c->activeMode.isExplicit = 0;
    EnterIdle(c);
    c->OnStop();
    EnterIdle(c);
    StateRunner::Sync(&c->runner);
}

void CharacterComponent0::Abort(const void* /*params*/) {
    ++aborts;
    EnterIdle(this);
}

namespace {

// Shared by both resets. The trail and the current state are left to the callers. requestCounter
// keeps counting, so numbers handed out before a reset are not given again right after it. A clip
// override distance of -1 means no distance limit.
void ResetCommon(CharacterComponent0* c) {
    c->activeMode = LocomotionModeSelector{};
    c->requestedMode = LocomotionModeSelector{};
    c->modeTimestamp = kNeverTime;
    PathFollowState::Clear(&c->path);
    c->strideClip = 0;
    c->strideClipWeight = 0.0f;
    c->requestStatus = CharacterComponent0::kStatusIdle;
    MovementRequest::Clear(&c->pendingRequest);
    MovementRequest::Clear(&c->currentRequest);
    MovementRequest::Clear(&c->previousRequest);
    c->clipOverride = 0;
    c->clipOverrideStart = kNeverTime;
    c->clipOverrideDuration = 0;
    c->clipOverrideMaxDistance = -1.0f;
    std::fill(std::begin(c->modeOverride), std::end(c->modeOverride), 0);
    std::fill(std::begin(c->modeResolved), std::end(c->modeResolved), 0);
}

}  // namespace

void CharacterComponent0::Reset(CharacterComponent0* c, const void* argument) {
    ResetCommon(c);
    // A current state is reset in place through its hook; the stop state is entered only when
    // there is none.
    if (MovementState* state = c->CurrentState()) {
        state->ResetHook(argument);
    } else {
        StateRunner::SwitchTo(&c->runner, &MovementStates::kStop);
    }
    StateRunner::Sync(&c->runner);
}

void CharacterComponent0::ResetToIdle(CharacterComponent0* c) {
    ResetCommon(c);
    ResetTrail(c);
    // A stop that is already in progress is left to run instead of being replaced by idle.
    if (!c->IsInStopState()) EnterIdleAndSync(c);
}

// ---- the per-frame steps ----

bool CharacterComponent0::Tick(CharacterComponent0* c) {
    // Returns true when the output is left alone, for an incapacitated owner or locked actions;
    // otherwise the result is that of WriteLocomotionOutput, true when the owner's heading is
    // blocked.
    Character* owner = c->Owner();
    if (owner != nullptr && IsCharacterIncapacitated(owner)) return true;
    // The correction needs the arrive radius of a current request, so a path held without one is
    // left as it is.
    if (PathFollowState::IsReady(&c->path) && c->currentRequest.kind != MovementRequest::kNoKind)
        CorrectPathEnd(c, c->targetFacing, c->currentRequest.arriveRadius);
    KeyedValueSet::Update(&c->values, Entity::GetAnimationComponent(c->entity));
    if (c->requestStatus == kStatusPending && c->CanAccept()) TakePendingRequest(c);
    if (c->CurrentState() != nullptr) {
        // Comes before the state's tick, so the state already sees the path starting at the
        // owner's position and a request that has just ended as finished.
        DetectEndPassed(c);
        StateRunner::TickCurrent(&c->runner);
        StateRunner::Sync(&c->runner);
    }
    // While the engine locks the owner's actions the animation side keeps its last output.
    if (Entity::IsActionLocked(c->entity)) return true;
    return WriteLocomotionOutput(c);
}

void CharacterComponent0::FrameWork() {
    ComponentFrameWork::Note(0);
    Tick(this);
}

void CharacterComponent0::LateFrameWork() {
    ComponentFrameWork::NoteLate(0);
    LateTick(this);
}

void CharacterComponent0::LateTick(CharacterComponent0* c) {
    Character* owner = c->Owner();
    // An incapacitated owner adds no sample, so the trail and the remaining distance stay as they
    // were until it recovers.
    if (owner != nullptr && IsCharacterIncapacitated(owner)) return;
    UpdateItemAim(c);
    if (MovementState* state = c->CurrentState()) {
        state->LateTick();
        StateRunner::Sync(&c->runner);
    }
    TrailSample sample;
    if (c->entity != nullptr) sample.transform = c->entity->transform;
    sample.clock = c->OwnerClock();
    // Pushed after the state's late step, so the sample holds whatever that step did to the
    // transform. The next Tick reads it as the previous position.
    MovementTrail::Push(&c->trail, sample);
    ++c->lateSteps;
    // The distance left is the path's length less the part already covered. Without a ready path
    // it is set to -1, which readers such as GetLocomotionClip treat as unknown.
    if (PathFollowState::IsReady(&c->path)) {
        c->remainingDistance =
            PathOps::GetLength(&c->path.path) - PathOps::DistanceAlong(&c->path.path, c->OwnerPosition());
    } else if (c->remainingDistance >= 0.0f) {
        c->remainingDistance = -1.0f;
    }
    c->speedFlag = 0;
}

bool CharacterComponent0::WriteLocomotionOutput(CharacterComponent0* c) {
    LocomotionOutput* record = AnimationComponent::GetMotionRecord(Entity::GetAnimationComponent(c->entity));
    if (record == nullptr) return false;
    Vec4 facing = c->OwnerForward();
    if (c->IsSteering() || (c->orientOnly == 0 && c->pendingRequest.kind == MovementRequest::kMove))
        facing = c->steerDirection;
    const Vec4 reference = c->ReferenceVector();
    // Speed is the part of the velocity along steerDirection, so it is signed: moving at 3
    // straight against a unit steering direction gives -3, and moving sideways gives 0.
    record->speed = Dot3(c->OwnerVelocity(), c->steerDirection);
    // The signed angle between the state's reference vector and the facing, about the vertical
    // axis. With reference (0,0,1) and facing (1,0,0) the arguments are -1 and 0, a negative
    // quarter turn before scaling. The heading below has the opposite sense: 0 along +z and a
    // positive quarter turn along +x.
    record->turnAngle = std::atan2(reference.x * facing.z - reference.z * facing.x,
                                   facing.x * reference.x + reference.z * facing.z) *
                        kAngleScale;
    record->heading = std::atan2(c->steerDirection.x, c->steerDirection.z) * kAngleScale;
    const Character* owner = c->Owner();
    const bool canHead =
        owner != nullptr ? CanCharacterHeadTo(owner, record->heading) : Locomotion::IsUnblocked(c->entity);
    record->blocked = canHead ? 0 : 1;
    ++record->writes;
    return record->blocked != 0;
}

// ---- modes and clips ----

int32_t CharacterComponent0::ResolveModeValue(int32_t mode, int32_t /*alternative*/) {
    // Depends on setEntries being current, so RefreshSetEntries has to run before modes are
    // resolved against new data. A mode without an entry becomes kNone; no neighbouring mode is
    // tried.
    if (mode < 0 || mode > 2) return LocomotionModeSelector::kNone;
    return setEntries[mode] != nullptr ? mode : LocomotionModeSelector::kNone;
}

LocomotionModeSelector CharacterComponent0::ResolveMode(CharacterComponent0* c,
                                                        const LocomotionModeSelector& selector) {
    LocomotionModeSelector result;
    if (selector.mode < 3 || selector.isExplicit != 0) {
        result.mode = c->ResolveModeValue(selector.mode, selector.alternative);
        result.isExplicit = selector.isExplicit;
    } else {
        result.mode = LocomotionModeSelector::kNone;
        result.isExplicit = selector.isExplicit;
    }
    // Tested against the resolved mode and not the one asked for, so the alternative is dropped
    // when that mode has no such variant.
    result.alternative = selector.alternative != 0 && c->IsAlternativeVariant(result.mode) ? 1 : 0;
    return result;
}

// Without an entry the animation component still gets a value, kNoSetName, so the former set does
// not stay selected, while the caller gets 0.
uint64_t CharacterComponent0::SelectModeAnimationSet(CharacterComponent0* c, int32_t mode) {
    const LocomotionSetEntry* entry = mode >= 0 && mode < 3 ? c->setEntries[mode] : nullptr;
    const uint64_t selected = entry != nullptr ? entry->words[LocomotionSetEntry::kSetIdWord] : kNoSetName;
    AnimationComponent::SetVariant(Entity::GetAnimationComponent(c->entity), selected);
    return entry != nullptr ? selected : 0;
}

// Looks up the entry of each mode again and picks the curve names with it: a mode uses its entry's
// curve or else the built-in name for that mode, and the fourth reference is the data's general
// curve or the default. The entries are plain pointers, so this is repeated when the locomotion
// data changes.
void CharacterComponent0::RefreshSetEntries(CharacterComponent0* c, const LocomotionData* data) {
    for (int32_t i = 0; i < 3; ++i) {
        const LocomotionModeList* list = LocomotionData::GetModeList(data, i);
        const LocomotionSetEntry* entry =
            LocomotionData::FindEntry(c->entity, list, c->modeOverride[i], &c->modeResolved[i]);
        c->setEntries[i] = entry;
        const uint64_t curve = entry != nullptr ? entry->words[LocomotionSetEntry::kCurveWord] : 0;
        c->setRefs[i] = curve != 0 ? curve : kModeCurveNames[i];
    }
    c->setRefs[3] = data != nullptr && data->curveName != 0 ? data->curveName : kDefaultCurveName;
}

const LocomotionSetEntry* CharacterComponent0::GetActiveSetEntry() const {
    return activeMode.mode >= 0 && activeMode.mode < 3 ? setEntries[activeMode.mode] : nullptr;
}

// The entry of the selected mode replaces the data's default clip, and an override may then
// replace that. Where there is no clip to begin with the result is 0 and the override is not used
// either.
uint64_t CharacterComponent0::GetLocomotionClip(const CharacterComponent0* c,
                                                const LocomotionModeSelector& selector) {
    const LocomotionData* data = Entity::GetLocomotionData(c->entity);
    uint64_t clip = data != nullptr ? data->defaultClip : 0;
    if (selector.mode >= 0 && selector.mode < 3 && c->setEntries[selector.mode] != nullptr)
        clip = c->setEntries[selector.mode]->words[LocomotionSetEntry::kClipWord];
    if (clip == 0 || c->clipOverride == 0) return clip;
    // The end is exclusive: an override started at 100 for 50 applies at 149 and not at 150, and a
    // duration of 0 never applies.
    const bool inTime = c->OwnerClock() - c->clipOverrideStart < c->clipOverrideDuration;
    // The override holds while at least clipOverrideMaxDistance is left to go. With 2 it applies
    // at 3 remaining and gives way to the normal clip at 1.5. A negative limit or an unknown
    // remaining distance leaves the time test alone to decide.
    const bool inReach = c->clipOverrideMaxDistance < 0.0f || c->remainingDistance < 0.0f ||
                         c->clipOverrideMaxDistance <= c->remainingDistance;
    return inTime && inReach ? c->clipOverride : clip;
}

void CharacterComponent0::SetClipOverride(CharacterComponent0* c, uint64_t clip, int64_t duration,
                                          float maxDistance) {
    c->clipOverride = clip;
    c->clipOverrideDuration = duration;
    c->clipOverrideMaxDistance = maxDistance;
    c->clipOverrideStart = c->OwnerClock();
}

namespace {

// A leaf counts when the data has its name, and a group as soon as one of its children counts. The
// recursion has no depth limit, so the nodes must not form a cycle.
bool NameNodeKnown(const LocomotionData* data, const LocomotionNameNode* node) {
    if (node == nullptr) return false;
    if (node->type == LocomotionNameNode::kLeafType) return LocomotionData::HasName(data, node->name);
    if (node->type != LocomotionNameNode::kGroupType) return false;
    for (int32_t i = 0; i < node->childCount && i < LocomotionNameNode::kMaxChildren; ++i) {
        if (NameNodeKnown(data, node->children[i])) return true;
    }
    return false;
}

}  // namespace

// Modes are tried from 0 upwards, so the lowest mode with at least one known name wins.
int32_t CharacterComponent0::FirstAvailableMode(const CharacterComponent0* c) {
    const LocomotionData* data = Entity::GetLocomotionData(c->entity);
    for (int32_t mode = 0; mode < 3; ++mode) {
        const LocomotionModeList* list = LocomotionData::GetModeList(data, mode);
        if (list == nullptr) continue;
        for (int32_t i = 0; i < list->nameCount && i < LocomotionModeList::kMaxEntries; ++i) {
            if (NameNodeKnown(data, list->names[i])) return mode;
        }
    }
    return LocomotionModeSelector::kNone;
}

// Yields one bit at most. Holding wins over everything with 0, not steering gives 4, and steering
// gives 16, 32 or 64 for modes 0 to 2 or 8 when no mode is active.
uint32_t CharacterComponent0::MovementMask(const CharacterComponent0* c) {
    if (c->IsHolding()) return 0;
    if (!c->IsSteering()) return 4;
    switch (c->activeMode.mode) {
        case 0:
            return 16;
        case 1:
            return 32;
        case 2:
            return 64;
        default:
            return 8;
    }
}

// The result counts strides and is not a velocity: the measured strides left when valid, otherwise
// the remaining distance over the reference length, so 6 over 1.5 gives 4. Distances too small to
// divide by, and the -1 of a missing path, give kLowUnit.
float CharacterComponent0::GetNormalizedSpeed(const CharacterComponent0* c) {
    if (c->stride.rateValid != 0) return c->stride.stridesLeft;
    if (c->remainingDistance < kMinDistance) return kLowUnit;
    const float length = c->ReferenceLength();
    return length < kMinDistance ? kLowUnit : c->remainingDistance / length;
}

void CharacterComponent0::SetTargetFacingDirection(CharacterComponent0* c, const Vec4& direction) {
    const Vec4 flat = Horizontal(direction);
    // A zero or vertical direction has no heading to offer, so the present target facing is kept.
    const Vec4 along = Dot3(flat, flat) > kEpsilon ? flat : Rotate(c->targetFacing, kForward);
    c->targetFacing = LookAlong(NormalizeOr(along, kForward));
}

void CharacterComponent0::SetMotionMode(CharacterComponent0* c, int32_t mode) {
    // A mode that is already held ends here, so it is not passed on to the carrier a second time.
    if (c->suppressModeEcho != 0 || mode == c->motionMode) return;
    c->motionMode = mode;
    // A carried owner's mode is its carrier's too.
    const Character* owner = CastAnyToCharacter(c->entity);
    WorldEntity* carrier = owner != nullptr ? CarrierHandleOf(owner)->ResolveAndTouch() : nullptr;
    if (CastAnyToCharacter(carrier) != nullptr) Entity::SetMotionMode(carrier, mode, -1.0f);
}

void CharacterComponent0::OnLocomotionDataChanged(CharacterComponent0* c, int32_t mode,
                                                  const LocomotionData* data) {
    // The earlier lookups belong to the old data. The entries are refreshed first because the
    // ResolveMode calls below read them; a mode the new data lacks becomes kNone in both
    // selectors.
    std::fill(std::begin(c->modeResolved), std::end(c->modeResolved), 0);
    RefreshSetEntries(c, data);
    if (MovementState* state = c->CurrentState()) state->MotionModeNotify(mode);
    StateRunner::Sync(&c->runner);
    c->activeMode = ResolveMode(c, c->activeMode);
    c->requestedMode = ResolveMode(c, c->requestedMode);
    if (c->suppressModeEcho == 0) SelectModeAnimationSet(c, c->activeMode.mode);
    float held = 0.0f;
    const float wanted = data != nullptr ? data->animValue : 0.0f;
    // The value is replaced only when it is missing or different. Without data it becomes 0,
    // whereas RefreshAnimValues leaves the held value alone in that case.
    if (!KeyedValueSet::Get(&c->values, &held, kDataValueKey) || held != wanted) {
        KeyedValueSet::Remove(&c->values, kDataValueKey);
        KeyedValueSet::Set(&c->values, kDataValueKey, wanted);
    }
}

void CharacterComponent0::RefreshAnimValues(CharacterComponent0* c) {
    const LocomotionData* data = Entity::GetLocomotionData(c->entity);
    float held = 0.0f;
    if (data != nullptr &&
        (!KeyedValueSet::Get(&c->values, &held, kDataValueKey) || held != data->animValue)) {
        KeyedValueSet::Remove(&c->values, kDataValueKey);
        KeyedValueSet::Set(&c->values, kDataValueKey, data->animValue);
    }
    // Applied on every call, also when the value above was already right.
    KeyedValueSet::Apply(&c->values, Entity::GetAnimationComponent(c->entity));
}

void CharacterComponent0::SetRequestedMode(CharacterComponent0* c, int32_t mode) {
    // Changes the wanted mode alone; activeMode stays until something resolves it again. Values
    // outside 0 to 2 are ignored.
    if (mode >= 0 && mode <= 2 && mode != c->requestedMode.mode) c->requestedMode.mode = mode;
}

// ---- the trail ----

void CharacterComponent0::ResetTrail(CharacterComponent0* c) {
    c->trail.head = 0;
    c->trail.writeIndex = 0;
    c->trail.count = 0;
    // The samples live inside the component, which is why Relocate has to adjust this pointer when
    // the component moves.
    c->trail.samples = c->trail.ring;
    if (c->entity == nullptr) return;
    TrailSample sample;
    sample.transform = c->entity->transform;
    // The first sample gives PreviousPosition an answer before any late step has run. It was not
    // taken by such a step, so it carries kNeverTime instead of a clock value.
    sample.clock = kNeverTime;
    MovementTrail::Push(&c->trail, sample);
}

// Moves the recorded history along when the owner is shifted as a whole. Without it, the next step
// measured from PreviousPosition would contain the shift itself.
void CharacterComponent0::TransformTrail(CharacterComponent0* c, const Transform& shift) {
    for (int32_t i = 0; i < c->trail.count; ++i) {
        TrailSample& sample = c->trail.samples[(c->trail.head + i) % MovementTrail::kCapacity];
        sample.transform.position = Transform::TransformPoint(&shift, sample.transform.position);
        const Quat a = shift.rotation;
        const Quat b = sample.transform.rotation;
        // The quaternion product a * b: the sample's own rotation comes first and the shift's
        // after it. Swapping the factors would turn the sample about the wrong axes.
        sample.transform.rotation = {
            a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
        sample.extra = Transform::Rotate(&shift, sample.extra);
    }
}

// ---- path following and steering ----

void CharacterComponent0::CorrectPathEnd(CharacterComponent0* c, const Quat& /*facing*/, float arriveRadius) {
    // Lets the end of a two-point path slide sideways to where the owner is really heading, by at
    // most the arrive radius, so that a slightly oblique approach needs no late swerve. Longer
    // paths and tiny radii are left alone.
    PathObject* path = PathFollowState::GetReadyPath(&c->path);
    const float r = arriveRadius;
    if (path == nullptr || path->count != 2 || r < kMinDistance) return;
    const Vec4 position = c->OwnerPosition();
    const float dist = HorizontalDistance(position, c->path.lastPoint);
    const float far = r * kEndBlendFar;
    float t = 0.0f;
    // The weight is full within r and falls evenly to 0 at far: with r = 1 and far = 3, a distance
    // of 2 gives 0.5. The other branch mirrors this for a far below r, and when the two are equal
    // the weight stays 0 and nothing is corrected.
    if (far > r) {
        t = dist <= r ? kUnit : dist >= far ? 0.0f : 1.0f - (dist - r) / (far - r);
    } else if (far < r) {
        t = dist <= far ? 0.0f : dist >= r ? kUnit : 1.0f - (dist - r) / (far - r);
    }
    if (t < kMinDistance) return;
    const Vec4 v = c->OwnerVelocity();
    const float magnitude = std::sqrt(Dot3(v, v));
    const float speed = magnitude < kEpsilon ? 0.0f : magnitude;
    // The step really made since the last sample is preferred over the reported velocity. If
    // neither gives a direction, u is zero, the denominator vanishes and the path stays as it is.
    const Vec4 u = NormalizeOr(position - c->PreviousPosition(), NormalizeOr(v, Vec4{}));
    const float leastSpeed = c->activeMode.mode == 0   ? kUnit
                             : c->activeMode.mode == 2 ? kEndSpeedMode2
                                                       : kStartMinDistance;
    if (speed < leastSpeed) return;
    // The ray from the owner along u meets the end plane where n . (p + s u) + w = 0.
    const Vec4 n{c->path.endPlane.x, c->path.endPlane.y, c->path.endPlane.z, 0.0f};
    const float denominator = Dot3(n, u);
    if (std::fabs(denominator) <= kEpsilon) return;
    // With n = (0,0,-1), w = 5, the owner at (1,0,3) and u = (0,0,1), the denominator is -1 and s
    // = 2, so the hit is (1,0,5). A negative s means the plane lies behind the owner.
    const float s = -(Dot3(n, position) + c->path.endPlane.w) / denominator;
    if (s < 0.0f) return;
    const Vec4 hit = position + u * s;
    Vec4 offset = Horizontal(hit - c->path.lastPoint);
    const float length = std::sqrt(Dot3(offset, offset));
    if (length > r) offset = offset * (r / length);
    // Measured from lastPoint, which this function never changes, so corrections of successive
    // frames replace one another and do not add up.
    path->points[path->count - 1] = c->path.lastPoint + offset * t;
}

bool CharacterComponent0::IsNearPathEnd(const CharacterComponent0* c, float extraRadius) {
    if (!PathFollowState::IsReady(&c->path)) return false;
    const Vec4 position = c->OwnerPosition();
    const float radius = std::max(extraRadius + c->currentRequest.arriveRadius, c->OwnerRadius());
    if (c->currentRequest.kind == MovementRequest::kTurn) return true;
    // All points have to lie within the radius and close in height, not just the last one. A path
    // that leaves the area and comes back therefore does not count as near its end.
    for (int32_t i = 0; i < c->path.path.count; ++i) {
        const Vec4 point = c->path.path.points[i];
        if (std::fabs(point.y - position.y) > kUnit) return false;
        if (HorizontalDistance(position, point) > radius) return false;
    }
    return true;
}

bool CharacterComponent0::IsFacingAligned(const CharacterComponent0* c, float tolerance) {
    // Nothing is left to align when no request is running or when endMode is not 0, so both count
    // as aligned.
    if (c->requestStatus != kStatusRunning || c->endMode != 0) return true;
    Vec4 wanted = c->ReferenceVector();
    // On a move along a path the target facing is what counts; otherwise the state's reference
    // vector does. The tolerance is in the units kAngleScale produces.
    if (PathFollowState::IsReady(&c->path) && c->orientOnly == 0) wanted = Rotate(c->targetFacing, kForward);
    const Vec4 facing = c->OwnerForward();
    const Vec4 w = NormalizeOr(Horizontal(wanted), facing);
    const float cosine = std::clamp(facing.x * w.x + facing.z * w.z, kLowUnit, kUnit);
    return std::fabs(std::acos(cosine) * kAngleScale) < tolerance;
}

// Handles an end that lies behind the facing the owner should have there. Applies to a two-point
// path with endMode 1 and flags[0] set. The outcome is either *passed or a switch to endMode 0
// with targetFlag set. *passed is never written as false, so the caller has to initialise it.
void CharacterComponent0::CheckTargetBehind(CharacterComponent0* c, MovementRequest* behind, bool* passed) {
    const MovementRequest& request = *behind;
    const PathObject* path = PathFollowState::GetReadyPath(&c->path);
    if (c->endMode != 1 || c->PassesEnd() || request.flags[0] == 0 || path == nullptr || path->count != 2)
        return;
    const Vec4 position = c->OwnerPosition();
    const Vec4 last = path->points[1];
    if (HorizontalDistance(position, last) <= std::max(request.arriveRadius, c->OwnerRadius()) &&
        c->endApproached != 0)
        return;
    const Vec4 f = Rotate(c->targetFacing, kForward);
    const Vec4 g = NormalizeOr(last - position, f);
    // Goes on only when the way to the end is more than kBehindAngle away from the target facing.
    // An end straight behind gives a dot product of -1.
    if (Dot3(g, f) >= std::cos(kBehindAngle)) return;
    if (request.flags[3] != 0 && c->IsAlternativeVariant(0)) {
        *passed = true;
        return;
    }
    // From here on DetectEndPassed no longer measures a crossing for this path, and
    // IsFacingAligned starts to compare the facing.
    c->endMode = 0;
    if (behind->targetFlag == 0) behind->targetFlag = 1;
}

void CharacterComponent0::DetectEndPassed(CharacterComponent0* c) {
    PathObject* path = PathFollowState::GetReadyPath(&c->path);
    // The path's first point follows the owner in any state, so for a two-point path the length is
    // the distance still to go.
    if (path != nullptr) path->points[0] = c->OwnerPosition();
    const bool inMove = c->IsInState(MovementStates::kMove.nameHash);
    const bool inStart = c->IsInState(MovementStates::kStart.nameHash) && c->activeMode.isExplicit != 0;
    if (!inMove && !inStart) return;
    if (path == nullptr || path->count <= 1) return;
    KeyedValueSet::SetDirection(&c->values, c->steerDirection);
    const Vec4 last = path->points[path->count - 1];
    const Vec4 position = c->OwnerPosition();
    const Vec4 previous = c->PreviousPosition();
    float t = 0.0f;
    float v = 0.0f;
    if (c->endMode == 1 && path->count == 2) {
        const Vec4 u = NormalizeOr(Horizontal(position - previous), Vec4{});
        // Both are distances to the end along the latest step, t from the present position and v
        // from the previous one. With the end at z = 5 and a step from 4.5 to 5.2, v is 0.5 and t
        // is -0.2: the end was crossed. Without a step both are 0.
        t = u.x * (last.x - position.x) + u.z * (last.z - position.z);
        v = u.x * (last.x - previous.x) + u.z * (last.z - previous.z);
        if (c->endApproached == 0 && t > 0.0f) c->endApproached = 1;
    }
    // The first case is a crossing within this step. The second is a step that began beyond the
    // end already, which counts only if the owner had been seen approaching before.
    const bool crossed =
        (v > 0.0f && t < kPassMargin) || (v < 0.0f && t < kPassMargin && c->endApproached != 0);
    const float reach = std::max(c->currentRequest.arriveRadius, c->OwnerRadius());
    // A crossing counts only if the distance left, as last measured by LateTick, is below the
    // reach; passing the end at a wide distance leaves the request running.
    if (!crossed || reach <= c->remainingDistance) return;
    if (c->requestStatus == kStatusRunning) {
        c->strideClip = 0;
        c->strideClipWeight = 0.0f;
        FinishRequest(c, kStatusSucceeded);
    }
    if (c->activeMode.isExplicit == 0) c->activeMode.isExplicit = 1;
    // FinishRequest has already cleared the path of a running request; this covers the case where
    // none was running.
    PathFollowState::Clear(&c->path);
    ClearRunnerWord(c);
}

// Swaps the followed path under a request. A request still waiting takes over the new facing
// values, and the path in use is then replaced only if the waiting and the current request are
// both moves with the same alternative and end mode, since otherwise the new path belongs to the
// one not yet started.
void CharacterComponent0::ReplacePath(CharacterComponent0* c, const PathObject* newPath,
                                      const FacingSpec& spec) {
    if (c->pendingRequest.kind != MovementRequest::kNoKind) {
        c->pendingRequest.facing = spec.facing;
        c->pendingRequest.endMode = spec.endMode;
        c->pendingRequest.valueB = spec.valueB;
        c->pendingRequest.flagC = spec.flagC;
        const bool bothMoves = c->pendingRequest.kind == MovementRequest::kMove &&
                               c->currentRequest.kind == MovementRequest::kMove;
        if (!bothMoves || c->pendingRequest.alternative != c->currentRequest.alternative ||
            spec.endMode != c->currentRequest.endMode)
            return;
    }
    PathFollowState::AssignPath(&c->path, newPath, true);
    const Quat& f = spec.facing;
    const Quat& g = c->targetFacing;
    if (f.x != g.x || f.y != g.y || f.z != g.z || f.w != g.w) {
        c->targetFacing = spec.facing;
        c->endMode = spec.endMode;
        c->requestValueB = spec.valueB;
        c->requestFlagC = spec.flagC;
    }
    bool passed = false;
    CheckTargetBehind(c, &c->currentRequest, &passed);
    if (passed) c->OnPassedTarget(0);
}

// Turns steerDirection towards the given one by spherical interpolation, so the angle covered
// depends on the frame step and not on the distance between the vectors. With immediate set the
// direction is taken as it is, neither flattened nor normalised, and the result tells whether it
// has any length.
bool CharacterComponent0::SteerTowards(CharacterComponent0* c, const Vec4& direction, bool immediate) {
    if (immediate) {
        c->steerDirection = direction;
        return Dot3(direction, direction) > kEpsilon;
    }
    const float k = std::clamp(c->FrameStepSeconds() * gSteerTurnRate, 0.0f, kUnit);
    const Vec4 e = c->steerDirection;
    const Vec4 f = direction;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos yields no
    // number.
    const float angle = std::acos(std::clamp(Dot3(e, f), kCosMin, kUnit));
    const float s = std::sin(angle);
    Vec4 g;
    // The sine vanishes for directions that are nearly the same or nearly opposite, and the
    // division below would blow up. A straight blend is used instead, and if the two cancel out
    // the wanted direction is taken.
    if (s < kSlerpEpsilon) {
        g = NormalizeOr(e * (1.0f - k) + f * k, f);
    } else {
        g = (e * std::sin((1.0f - k) * angle) + f * std::sin(k * angle)) * (1.0f / s);
    }
    g = NormalizeOr(Horizontal(g), f);
    c->steerDirection = NormalizeOr(g, kForward);
    return Dot3(c->steerDirection, c->steerDirection) > kEpsilon;
}

void CharacterComponent0::SetMoveDirection(CharacterComponent0* c, const Vec4& direction) {
    if (!c->IsInState(MovementStates::kMove.nameHash)) return;
    // A direction without a horizontal part keeps the former one. The steering direction is set at
    // once, without the gradual turn of SteerTowards.
    c->desiredDirection = NormalizeOr(Horizontal(direction), c->desiredDirection);
    c->steerDirection = c->desiredDirection;
}

bool CharacterComponent0::TwoPointEndReached(const CharacterComponent0* c) {
    const PathObject* path = PathFollowState::IsReady(&c->path) ? &c->path.path : nullptr;
    if (path == nullptr || c->activeMode.isExplicit != 0 || c->endMode != 1) return false;
    // Since DetectEndPassed keeps the first point at the owner, the length here is the distance
    // left to the end.
    if (path->count != 2 || PathOps::GetLength(path) > c->currentRequest.arriveRadius) return false;
    const Vec4 d = NormalizeOr(Horizontal(path->points[1] - path->points[0]), c->desiredDirection);
    const Vec4 s = c->desiredDirection;
    // The absolute value accepts an end straight behind as well as straight ahead, so a slight
    // overshoot still counts as reached; an end off to the side does not.
    return std::fabs(d.x * s.x + d.z * s.z) >= kStraightCos;
}

void CharacterComponent0::DirectionAlongPath(CharacterComponent0* c) {
    if (!PathFollowState::IsReady(&c->path)) return;
    // Becomes zero when the nearest segment has no horizontal extent, so readers cannot count on a
    // unit vector here.
    c->desiredDirection = NearestSegmentDirection(&c->path.path, c->OwnerPosition());
}
