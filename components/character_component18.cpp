/*
 * Carries a character's travel from request to result: it stores a request, follows a path or a
 * direct order through a state machine, and turns the heading and animation speed to suit.
 * Requests are written to a pending slot, and Tick makes them current, swaps in the pending path
 * and lets the current state react. StepStateA and StepStateB run the state's two further steps,
 * while the queries read the current request, the active path and the state to answer for arrival,
 * facing and alignment. Pending and active copies are kept apart, so a new order does not disturb
 * the running one before the next Tick. OnAttach must succeed before any of this is used.
 */
#include "components/character_component18.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/travel_states.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/motion/motion_settings.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

using namespace Travel;

// In degrees per second: the fastest turn ClipFits accepts from a clip. It is a variable, so its
// value can be changed at run time.
float Travel::gMaxTurnRate = 360.0f;

namespace {

// These counters are shared by all components of this class; they are atomic, so counting needs no
// lock.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_ticks{0};
std::atomic<uint64_t> g_requests{0};
std::atomic<uint64_t> g_results{0};

// Each counter is loaded on its own, so the four numbers need not belong to the same instant if
// counting goes on meanwhile.
std::string DescribeTravel() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_ticks.load()) + " ticks, " +
           std::to_string(g_requests.load()) + " requests, " + std::to_string(g_results.load()) + " results";
}

const RunSummary::Registration kTravelSummary{"travel", &DescribeTravel};

// The frame has no translation, so the result is the forward vector turned by the orientation.
Vec4 RotateForward(const Vec4& orientation) {
    const Transform frame{Vec4{}, AsQuat(orientation)};
    return Transform::Rotate(&frame, kForwardVector);
}

// Zero when the entity has no movement settings, which leaves any positive radius in a request as
// it is.
float MinimumRadius(const CharacterComponent18* c) {
    const MovementSettings* settings = Entity::GetMovementSettings(c->entity);
    return settings != nullptr ? settings->minimumRadius : 0.0f;
}

Character* OwnerOf(const CharacterComponent18* c) {
    return OwnerCharacterOf(c->entity);
}

// The cast is unchecked: every state given to this runner must derive from TravelState. Callers
// test the result for null.
TravelState* CurrentState(const CharacterComponent18* c) {
    return static_cast<TravelState*>(c->stateRunner.GetCurrent());
}

void EmptyPath(PathFollowState* path) {
    PathFollowState::Clear(path);
}

}  // namespace

// Maps v from the range x0..x1 to y0..y1 and holds the end values outside it. The x range may
// fall: with x0 = 10, x1 = 0, y0 = 1, y1 = 5, a v of 2.5 gives 1 + 0.75 * 4 = 4, and a v of 0 or
// less gives 5. When x0 equals x1 one of the two early returns is taken, so the division never
// sees a zero.
float Travel::LinearRemap(float x0, float x1, float y0, float y1, float v) {
    const bool rising = x0 <= x1;
    const float low = rising ? x0 : x1;
    const float high = rising ? x1 : x0;
    if (v <= low) return rising ? y0 : y1;
    if (v >= high) return rising ? y1 : y0;
    return y0 + (v - x0) / (x1 - x0) * (y1 - y0);
}

void TravelCounts::Reset() {
    g_attached = 0;
    g_ticks = 0;
    g_requests = 0;
    g_results = 0;
}
uint64_t TravelCounts::Attached() {
    return g_attached.load();
}
uint64_t TravelCounts::Ticks() {
    return g_ticks.load();
}
uint64_t TravelCounts::Requests() {
    return g_requests.load();
}
// Lets code outside reach the file-local counter. SetTravelResult raises that counter itself, so a
// caller of it must not also call this.
void TravelCounts::NoteResult() {
    ++g_results;
}
uint64_t TravelCounts::Results() {
    return g_results.load();
}

CharacterComponent18::CharacterComponent18() = default;

CharacterComponent18::~CharacterComponent18() {
    StateRunner::Destroy(&stateRunner);
}

// Returns null both when memory runs out and when the runner cannot be set up, so a component that
// is returned is already attached and in the inactive state.
CharacterComponent18* CharacterComponent18::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent18));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent18));
    auto* component = new (block) CharacterComponent18();
    if (OnAttach(component, character)) return component;
    // Without its runner the component could take no request: none is made.
    delete component;
    return nullptr;
}

// Null for a null character, for an entity without a component table, and for a slot 18 that holds
// another class.
CharacterComponent18* CharacterComponent18::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent18*>(ComponentTable::Get(EntityOf(character)->componentTable, 18));
}

bool CharacterComponent18::OnAttach(CharacterComponent18* c, Character* owner) {
    c->entity = EntityOf(owner);
    // The runner is sized for the largest state and the largest argument, so a new travel state
    // must be covered by those two functions.
    if (!StateRunner::Init(&c->stateRunner, c, TravelStates::LargestState(), TravelStates::LargestArgument()))
        return false;
    // The component ticks its current state from its own frame step.
    StateRunner::SetOwnerTicks(&c->stateRunner, true);
    StateRunner::SwitchTo(&c->stateRunner, &TravelStates::kInactive);
    StateRunner::Sync(&c->stateRunner);
    TravelRequest::Reset(&c->previousRequest);
    TravelRequest::Reset(&c->currentRequest);
    TravelRequest::Reset(&c->pendingRequest);
    EmptyPath(&c->pendingPath);
    EmptyPath(&c->activePath);
    c->requestCounter = 0;
    c->segmentIndex = -1;
    c->desiredDirection = Vec4{};
    c->heading = Vec4{};
    // Needs the entity set at the top. Starting from the present position keeps the first
    // comparison with lastPosition from seeing a jump from the origin.
    c->lastPosition = Position(c);
    ++g_attached;
    return true;
}

// Passes the shift and the old address range on to the state runner.
void CharacterComponent18::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    stateRunner.Relocate(delta, oldBegin, oldEnd);
}

Vec4 CharacterComponent18::Position(const CharacterComponent18* c) {
    return c->entity != nullptr ? c->entity->transform.position : Vec4{};
}

// ---- requests ----

void CharacterComponent18::RequestPathTravel(CharacterComponent18* c, const TravelTarget& target) {
    // Overwrites whatever is still pending, so the last request before a Tick wins. A path request
    // raises the counter but carries the id -1, unlike a direct one.
    ++c->requestCounter;
    TravelRequest& pending = c->pendingRequest;
    pending.id = -1;
    pending.mode = TravelRequest::kModePath;
    pending.status = TravelRequest::kStatusRequested;
    // The raised radius goes into the request, while pathTarget keeps the radius the caller gave.
    pending.radius = std::max(target.radius, MinimumRadius(c));
    pending.pathTarget = target;
    ++g_requests;
    if (target.key != 0) c->OnKeyTarget(target.key, target.orientation);
}

void CharacterComponent18::RequestDirectTravel(CharacterComponent18* c, const TravelDirect& direct) {
    TravelRequest& pending = c->pendingRequest;
    pending.mode = TravelRequest::kModeDirect;
    pending.status = TravelRequest::kStatusRequested;
    // The id is the counter's value before the increment: at 5, the request gets id 5 and the
    // counter moves to 6.
    pending.id = static_cast<int32_t>(c->requestCounter);
    ++c->requestCounter;
    pending.radius = std::max(direct.radius, MinimumRadius(c));
    pending.directPoint = direct.point;
    pending.directFacingKind = direct.facingKind;
    pending.directWord = direct.word;
    pending.directFlag = direct.flag;
    pending.directRadius = direct.radius;
    pending.directFlagB = direct.flagB;
    ++g_requests;
}

namespace {

// The two modes keep their facing data in different fields, so the mode must already be set when
// this is called. In direct mode the vector lands in directPoint, which TargetDirection reads as
// an orientation.
void WriteFacingBlock(TravelRequest* request, const TravelFacingBlock& block) {
    if (request->mode == TravelRequest::kModeDirect) {
        request->directPoint = block.vector;
        request->directFacingKind = block.facingKind;
        request->directWord = block.word;
        request->directFlag = block.flag;
        return;
    }
    request->pathTarget.orientation = block.vector;
    request->pathTarget.facingKind = block.facingKind;
    request->pathTarget.word = block.word;
    request->pathTarget.flag = block.flag;
}

// The direction the request asks the owner to face when no path leads it.
Vec4 TargetDirection(const TravelRequest& request) {
    if (request.mode == TravelRequest::kModeDirect) return Horizontal(RotateForward(request.directPoint));
    return request.pathTarget.direction;
}

void FaceTargetWithoutPath(CharacterComponent18* c, const TravelRequest& request) {
    // A ready path sets the desired direction from its own segment, so the request's facing must
    // not replace it.
    if (PathFollowState::IsReady(&c->activePath)) return;
    c->desiredDirection = TargetDirection(request);
    // While turning or moving, the heading is left alone so that UpdateHeading can swing it round
    // gradually; at rest it snaps.
    if (!CharacterComponent18::IsTurningOrMoving(c)) c->heading = c->desiredDirection;
}

// The arrival rule: a travel already there and facing ends at once (not from TravelInactive);
// any other is handed to the current state.
void ApplyArrivalRule(CharacterComponent18* c, const TravelRequest& request) {
    if (CharacterComponent18::IsNearDestination(c) && CharacterComponent18::IsFacingTarget(c) &&
        !CharacterComponent18::IsInactive(c)) {
        // The result must be set before Stop, because Stop empties the active path that the
        // arrival test reads.
        CharacterComponent18::SetTravelResult(c);
        CharacterComponent18::Stop(c, false);
        return;
    }
    if (TravelState* state = CurrentState(c)) state->OnRequest(request);
}

}  // namespace

void CharacterComponent18::UpdateTarget(CharacterComponent18* c, const PathObject& path,
                                        const TravelFacingBlock& block) {
    if (c->pendingRequest.status != 0) {
        // Written before the comparison below, which therefore sees the new facing kind. With path
        // 7 and kind 1 current and path 7 pending, a block of kind 1 updates the active path, and
        // a block of kind 2 fills the pending one.
        WriteFacingBlock(&c->pendingRequest, block);
        const bool samePath =
            c->currentRequest.mode == TravelRequest::kModePath &&
            c->pendingRequest.mode == TravelRequest::kModePath &&
            c->currentRequest.pathTarget.pathId == c->pendingRequest.pathTarget.pathId &&
            c->currentRequest.pathTarget.facingKind == c->pendingRequest.pathTarget.facingKind;
        PathFollowState::AssignPath(samePath ? &c->activePath : &c->pendingPath, &path, true);
        return;
    }
    PathFollowState::AssignPath(&c->activePath, &path, true);
    WriteFacingBlock(&c->currentRequest, block);
}

void CharacterComponent18::UpdateCurrentTarget(CharacterComponent18* c, const TravelRequest& request) {
    // The facing comes first, so the desired direction is settled before the state is handed the
    // request.
    FaceTargetWithoutPath(c, request);
    ApplyArrivalRule(c, request);
}

// Drops the path and begins again in the direct start state when under way, or in the holding
// state when at rest. The request goes to the state's OnRestart and does not replace
// currentRequest here.
void CharacterComponent18::Restart(CharacterComponent18* c, const TravelRequest& request) {
    PathFollowState empty;
    EmptyPath(&empty);
    if (IsTurningOrMoving(c)) {
        float distance = 0.0f;
        EnterDirectStartState(c, ChooseDirectClip(c, empty, &distance));
    } else {
        EnterHoldingState(c);
    }
    ActivatePath(c, empty);
    if (TravelState* state = CurrentState(c)) state->OnRestart(request);
}

void CharacterComponent18::Stop(CharacterComponent18* c, bool withNotify) {
    // The hook runs first, while the paths and the heading still hold the travel being stopped.
    if (withNotify) c->OnStopNotify();
    EmptyPath(&c->pendingPath);
    EmptyPath(&c->activePath);
    c->desiredDirection = Vec4{};
    c->heading = Vec4{};
    // Stopping ends in the holding state, whereas Reset ends in the inactive one. The current
    // request is not touched here, so a result just set can still be read.
    EnterHoldingState(c);
    StateRunner::Sync(&c->stateRunner);
}

void CharacterComponent18::Reset(CharacterComponent18* c) {
    TravelRequest::Reset(&c->currentRequest);
    // The pending request is dropped too, otherwise the next Tick would start it again. The
    // previous request, the counter and the heading keep their values.
    TravelRequest::Reset(&c->pendingRequest);
    EmptyPath(&c->pendingPath);
    EmptyPath(&c->activePath);
    c->segmentIndex = -1;
    EnterInactive(c);
    StateRunner::Sync(&c->stateRunner);
}

int32_t CharacterComponent18::ClearPaths(CharacterComponent18* c) {
    EmptyPath(&c->pendingPath);
    EmptyPath(&c->activePath);
    return 0;
}

// ---- per frame ----

void CharacterComponent18::Tick(CharacterComponent18* c) {
    ++g_ticks;
    ComponentFrameWork::Note(kSlot);
    // Taken once, so the whole tick works with one answer. Suspension holds back the variant
    // parameter here and the speed parameter below; a pending request is still activated and the
    // state still ticks.
    const bool suspended = IsSuspended(c);
    if (!suspended) RefreshVariantParameter(c);
    if (c->pendingRequest.status != 0) {
        // The copy keeps the values steady while activation runs, since the state's handlers may
        // work on the component. The pending slot is cleared after that, so the request is
        // activated once.
        const TravelRequest request = c->pendingRequest;
        ActivateRequest(c, request);
        TravelRequest::Reset(&c->pendingRequest);
        StateRunner::Sync(&c->stateRunner);
    }
    StateRunner::TickCurrent(&c->stateRunner);
    if (!suspended) {
        // Uses x and z alone: how far the heading agrees with the desired direction on the ground
        // plane.
        const float dot = c->heading.x * c->desiredDirection.x + c->heading.z * c->desiredDirection.z;
        // The remap gives 1 at kSpeedDotLow and kSpeedDotFactor at a dot of 0, and stays flat
        // beyond both ends. At rest the factor is plainly 1.
        const float factor =
            IsTurningOrMoving(c) ? LinearRemap(kSpeedDotLow, 0.0f, 1.0f, kSpeedDotFactor, dot) : 1.0f;
        AnimParameter* speed =
            AnimationComponent::AddParameter(Entity::GetAnimationComponent(c->entity), kSpeedParameter);
        if (speed != nullptr) {
            const float dt = static_cast<float>(ClockOf(c->entity)->elapsed) * kClockToSeconds;
            // The value follows the factor at the smoothing rate, never past it.
            const float share = std::clamp(kSpeedSmoothRate * dt, 0.0f, 1.0f);
            // Moves part of the way each frame: from 1.0 towards 0.5 with a share of 0.2 the value
            // becomes 0.9. A long frame has its share clamped to 1 and lands exactly on the
            // factor.
            speed->value += (factor - speed->value) * share;
        }
    }
    StateRunner::Sync(&c->stateRunner);
}

void CharacterComponent18::StepStateA(CharacterComponent18* c) {
    StateRunner::Sync(&c->stateRunner);
    if (TravelState* state = CurrentState(c)) state->StepA();
    StateRunner::Sync(&c->stateRunner);
}

void CharacterComponent18::StepStateB(CharacterComponent18* c) {
    // The state is looked up after this Sync, so StepB goes to the state the runner has settled
    // on.
    StateRunner::Sync(&c->stateRunner);
    if (TravelState* state = CurrentState(c)) state->StepB();
    StateRunner::Sync(&c->stateRunner);
    // Recorded last, so it holds the position as it stands after the state's step.
    c->lastPosition = Position(c);
}

void CharacterComponent18::ActivateRequest(CharacterComponent18* c, const TravelRequest& request) {
    // Copied by assignment: a copy-built path would start unproduced.
    ActivatePath(c, c->pendingPath);
    EmptyPath(&c->pendingPath);
    // The old request must be saved before it is overwritten. The status becomes active in the
    // current copy, not in the caller's request.
    c->previousRequest = c->currentRequest;
    c->currentRequest = request;
    c->currentRequest.status = TravelRequest::kStatusActive;
    RefreshVariantParameter(c);
    if (request.mode == TravelRequest::kModePath) {
        FaceTargetWithoutPath(c, c->currentRequest);
        ApplyArrivalRule(c, c->currentRequest);
        return;
    }
    // A direct request (no other mode is ever pending).
    PathFollowState empty;
    EmptyPath(&empty);
    if (IsTurningOrMoving(c)) {
        // The call needs somewhere to write the distance; the value is not used here.
        float distance = 0.0f;
        EnterDirectStartState(c, ChooseDirectClip(c, empty, &distance));
    } else {
        EnterHoldingState(c);
    }
    ActivatePath(c, empty);
    if (TravelState* state = CurrentState(c)) state->OnRestart(c->currentRequest);
}

void CharacterComponent18::ActivatePath(CharacterComponent18* c, const PathFollowState& path) {
    c->activePath = path;
    // The nearest segment is looked for from the present position, so a path that arrives late is
    // joined where the owner stands, not at its first point.
    c->segmentIndex = PathOps::FindNearestSegment(&c->activePath.path, Position(c));
    const int32_t count = c->activePath.path.count;
    // A segment needs a point after it: a path of 4 points has segments 0 to 2, and index 3
    // returns here. The desired direction then keeps its earlier value.
    if (!PathFollowState::IsReady(&c->activePath) || c->segmentIndex < 0 || c->segmentIndex >= count - 1)
        return;
    const Vec4 from = c->activePath.path.points[c->segmentIndex];
    const Vec4 to = c->activePath.path.points[c->segmentIndex + 1];
    // Two points at the same spot, or one straight above the other, give no horizontal direction;
    // the default vector stands in for it.
    c->desiredDirection = NormalizeOr(Horizontal(to - from), kDefaultTravelVector);
}

void CharacterComponent18::ActivatePendingPath(CharacterComponent18* c) {
    // A path that is not ready leaves the active one in force.
    if (!PathFollowState::IsReady(&c->pendingPath)) return;
    ActivatePath(c, c->pendingPath);
    EmptyPath(&c->pendingPath);
}

// Turns the heading towards the desired direction by a share of the remaining angle, or all at
// once when snap is set.
void CharacterComponent18::UpdateHeading(CharacterComponent18* c, bool snap) {
    if (snap) {
        c->heading = c->desiredDirection;
        return;
    }
    const float dt = static_cast<float>(ClockOf(c->entity)->elapsed) * kClockToSeconds;
    float rate = kTurnRate;
    // A ready path replaces the fixed rate with one taken from its length: kTurnRateLow at
    // kTurnSpeedLow, 1.0 at kTurnSpeedHigh.
    if (PathFollowState::IsReady(&c->activePath))
        rate = LinearRemap(kTurnSpeedLow, kTurnSpeedHigh, kTurnRateLow, 1.0f, c->activePath.path.length);
    const float t = std::clamp(rate * dt, 0.0f, 1.0f);
    const Vec4& from = c->heading;
    const Vec4& to = c->desiredDirection;
    const float cosine = std::clamp(Dot3(from, to), kMinCos, 1.0f);
    const float theta = std::acos(cosine);
    const float s = std::sin(theta);
    Vec4 v;
    // Near zero the sine cannot be divided by, so nearly parallel vectors are blended in a
    // straight line instead.
    if (s < kSlerpEpsilon) {
        v = NormalizeOr(from * (1.0f - t) + to * t, to);
    } else {
        // Spherical blend: at 90 degrees and t = 0.5 both weights are sin(45°) / 1 = 0.707, which
        // gives a heading 45 degrees along.
        v = (from * std::sin((1.0f - t) * theta) + to * std::sin(t * theta)) * (1.0f / s);
    }
    // Flattened and brought back to unit length; if nothing horizontal is left, the desired
    // direction is taken.
    c->heading = NormalizeOr(Horizontal(v), to);
}

// ---- queries ----

bool CharacterComponent18::IsInactive(const CharacterComponent18* c) {
    return CurrentStateId(c) == TravelStates::kInactive.nameHash;
}

bool CharacterComponent18::IsPathMoving(const CharacterComponent18* c) {
    return CurrentStateId(c) == TravelStates::kPathMoving.nameHash;
}

// True in three states: path start, path moving and direct start. Holding and inactive count as at
// rest.
bool CharacterComponent18::IsTurningOrMoving(const CharacterComponent18* c) {
    const uint64_t id = CurrentStateId(c);
    return id == TravelStates::kPathStart.nameHash || id == TravelStates::kPathMoving.nameHash ||
           id == TravelStates::kDirectStart.nameHash;
}

bool CharacterComponent18::IsNearDestination(const CharacterComponent18* c) {
    if (PathFollowState::IsReady(&c->activePath)) {
        // The radius is never less than 1.0, so a request with radius 0.3 counts as near at a
        // distance of 0.8.
        const float radius = std::max(c->currentRequest.radius, 1.0f);
        return Distance3(Position(c), c->activePath.lastPoint) <= radius;
    }
    const Vec4 orientation = TravelRequest::Orientation(c->currentRequest);
    // Without a ready path there is no point to reach, so the test becomes whether the request
    // carries an orientation at all: all four components go into the length, and one close to zero
    // fails.
    return std::sqrt(Dot3(orientation, orientation) + orientation.w * orientation.w) > kMinVectorLength;
}

bool CharacterComponent18::IsFacingTarget(const CharacterComponent18* c) {
    const Vec4 wanted = RotateForward(TravelRequest::Orientation(c->currentRequest));
    const Vec4 facing = c->entity != nullptr ? Transform::Forward(&c->entity->transform) : kForwardVector;
    // The clamp keeps a dot product pushed slightly past 1 by rounding inside the domain of acos.
    // The angle is measured in full 3D and compared in degrees.
    const float angle = std::acos(std::clamp(Dot3(wanted, facing), -1.0f, 1.0f)) * kRadToDeg;
    return angle < kFacingTolerance;
}

// Success needs both position and facing; anything else is a failure. It reads the active path, so
// call it before the paths are emptied.
void CharacterComponent18::SetTravelResult(CharacterComponent18* c) {
    c->currentRequest.status = IsNearDestination(c) && IsFacingTarget(c) ? TravelRequest::kStatusSucceeded
                                                                         : TravelRequest::kStatusFailed;
    ++g_results;
}

bool CharacterComponent18::IsPathWithinReach(const CharacterComponent18* c, float extra) {
    const PathFollowState& path = c->activePath;
    if (path.active == 0 || !PathFollowState::IsReady(&path) || path.path.count <= 1) return false;
    // With extra 0, radius 0.5 and a minimum of 0.3 the reach is 0.5, and a single point 0.6 away
    // makes the answer false.
    const float reach = std::max(extra + c->currentRequest.radius, MinimumRadius(c));
    // A direct request passes without its points being measured, but it still needs an active,
    // ready path of two points or more.
    if (c->currentRequest.mode == TravelRequest::kModeDirect) return true;
    const Vec4 position = Position(c);
    for (int32_t i = 0; i < path.path.count; ++i)
        if (HorizontalDistance(path.path.points[i], position) > reach) return false;
    return true;
}

bool CharacterComponent18::IsInStartAction(const CharacterComponent18* c) {
    const uint64_t id = AnimationComponent::GetGraphBStateId(Entity::GetAnimationComponent(c->entity));
    return id == kOtherStartAction || id == kStartAction;
}

bool CharacterComponent18::IsInStopAction(const CharacterComponent18* c) {
    return AnimationComponent::GetGraphBStateId(Entity::GetAnimationComponent(c->entity)) == kStopAction;
}

bool CharacterComponent18::IsSuspended(const CharacterComponent18* c) {
    const Character* owner = OwnerOf(c);
    // A component without an owner character counts as suspended.
    return owner == nullptr || IsCharacterIncapacitated(owner);
}

void CharacterComponent18::GetFacingDirection(const CharacterComponent18* c, Vec4* out) {
    *out = kForwardVector;
    const Character* owner = OwnerOf(c);
    // The owner's override comes first and, when there is one, settles the direction.
    if (owner != nullptr && FacingOverrideOf(owner, out)) return;
    const PathFollowState& path = c->activePath;
    const TravelRequest& request = c->currentRequest;
    // A path that is not ready is also one that is inactive or holds at most one point.
    if (IsPathWithinReach(c, 0.0f) || !PathFollowState::IsReady(&path)) {
        if (request.mode == TravelRequest::kModeDirect || TravelRequest::FacingKind(request) == 0) {
            *out = RotateForward(TravelRequest::Orientation(request));
            return;
        }
    }
    // The heading leads only while travelling; once the stop action plays, the entity's real
    // forward vector is used instead.
    if (IsTurningOrMoving(c) && !IsInStopAction(c)) {
        *out = c->heading;
        return;
    }
    *out = c->entity != nullptr ? Transform::Forward(&c->entity->transform) : kForwardVector;
}

// Fills in layers: the entity's transform, then the requested rotation, then the path's last
// point. Without an entity, the parts not overwritten keep what the caller put in them.
void CharacterComponent18::GetTargetPoint(const CharacterComponent18* c, Transform* out) {
    if (c->entity != nullptr) *out = c->entity->transform;
    if (HasDestination(c)) out->rotation = AsQuat(TravelRequest::Orientation(c->currentRequest));
    if (PathFollowState::IsReady(&c->activePath)) out->position = c->activePath.lastPoint;
}

float CharacterComponent18::GetSpeedFactor(const CharacterComponent18* c) {
    if (!IsTurningOrMoving(c)) return 1.0f;
    // The absolute value makes opposite directions count as aligned: a dot of -1 gives 1.0, and a
    // right angle gives kSpeedFactorLow.
    const float dot = std::fabs(Dot3(c->heading, c->desiredDirection) + c->heading.w * c->desiredDirection.w);
    return LinearRemap(0.0f, 1.0f, kSpeedFactorLow, 1.0f, dot);
}

bool CharacterComponent18::GetTravelAlignment(const CharacterComponent18* c, const AnimState* node,
                                              const Vec4& position, Transform* out) {
    // Bits 3, 4, 5 and 14; a node with any of them set gets no alignment. On this refusal the
    // output is left unwritten.
    constexpr uint32_t kExcludedFlags = 0x4038;
    if (!IsPathMoving(c) || node == nullptr || (node->flags & kExcludedFlags) != 0) return false;
    const AnimClip* clip =
        AnimationComponent::GetResource(Entity::GetAnimationComponent(c->entity), node->clipKey);
    const AnimTrack* track = clip != nullptr ? AnimClip::FindTrack(clip, kRootTrack) : nullptr;
    // A missing clip or root track counts as zero length, so the point stays at the given
    // position.
    const float length = track != nullptr ? Length3(track->displacement) : 0.0f;
    Quat rotation;
    Quat::FromDirection(&rotation, c->heading, kUpVector, Quat::kAboutUp);
    // Lays the clip's root displacement along the heading: heading (0, 0, 1), length 2 and
    // position (1, 0, 3) give (1, 0, 5).
    out->position = c->heading * length + position;
    out->position.w = 1.0f;
    out->rotation = rotation;
    return true;
}

void CharacterComponent18::GetStatePoint(const CharacterComponent18* c, Vec4* out) {
    *out = Position(c);
    if (const TravelState* state = CurrentState(c)) *out = state->StatePoint(Position(c));
}

// Looks at one node, the active state of the second graph, so the count is 0 or 1. The node counts
// when it plays kBlockingClip and that clip does not fit the limit.
int32_t CharacterComponent18::CountBlockingNodes(const CharacterComponent18* c, float limit) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c->entity);
    AnimGraph* graph = AnimationComponent::GetGraphB(animation);
    if (graph == nullptr) return 0;
    int32_t count = 0;
    // The second graph's playing state is the node the walk meets here.
    const AnimState* node = AnimGraph::GetActiveState(graph);
    if (node != nullptr && node->clipKey == kBlockingClip &&
        !ClipFits(AnimationComponent::GetRigId(animation),
                  AnimationComponent::GetResource(animation, node->clipKey), node->normalisedTime, 1.0f,
                  limit))
        ++count;
    return count;
}

// Measures how fast the clip's root moves and turns around time t, and compares that with the
// speed limit and gMaxTurnRate. A negative limit never fits; a clip that is missing, too short or
// cannot be sampled does.
bool CharacterComponent18::ClipFits(uint32_t skeleton, const AnimClip* clip, float t, float scale,
                                    float limit) {
    if (limit < 0.0f) return false;
    if (clip == nullptr) return true;
    constexpr float kHalfWidth = 0.05f;  // the share of the clip sampled on each side of t
    // Normalised times, cut off at the clip's ends: t = 0.5 samples 0.45 to 0.55, while t = 0.02
    // samples 0 to 0.07. For a clip of 2 seconds those spans are 0.2 and 0.14 seconds.
    const float low = std::clamp(t - kHalfWidth, 0.0f, 1.0f);
    const float high = std::clamp(t + kHalfWidth, 0.0f, 1.0f);
    const float span = AnimClip::GetDuration(clip) * (high - low);
    // Both rates below divide by the span, so a tiny one is answered here.
    if (span < kMinClipSpan) return true;
    const Transform start{};
    Transform a;
    Transform b;
    if (!AnimClip::SampleRootMotion(skeleton, clip, low, start, kRootTrack, &a) ||
        !AnimClip::SampleRootMotion(skeleton, clip, high, start, kRootTrack, &b))
        return true;
    // Distance over time, then scaled: 0.3 units in 0.2 seconds is a speed of 1.5 at scale 1.
    const float distance = Distance3(a.position, b.position) / span * scale;
    if (distance > limit) return false;
    // A quaternion and its negative are the same rotation, so the sign is dropped to get the
    // shorter angle.
    const float dot = std::fabs(a.rotation.x * b.rotation.x + a.rotation.y * b.rotation.y +
                                a.rotation.z * b.rotation.z + a.rotation.w * b.rotation.w);
    const float angle = 2.0f * std::acos(std::clamp(dot, -1.0f, 1.0f)) * kRadToDeg;
    // A turn of 30 degrees in 0.2 seconds is 150 degrees per second, within the starting limit of
    // 360. Equality still fits.
    return angle * (1.0f / span) * scale <= gMaxTurnRate;
}
