#pragma once

// The movement component in slot 0 of every character's table: it takes move and turn
// requests with a ticket and a status, follows the path navigation supplies, steers, keeps a
// trail of the owner's recent placements and writes speed, turn and heading into the
// owner's locomotion record each frame. Each phase of a move is a state of its own runner,
// which the component ticks itself from its two per-frame steps.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "components/movement_request.h"
#include "components/stride_match.h"
#include "engine/animation/keyed_value_set.h"
#include "engine/core/game_time.h"
#include "engine/tick/state_runner.h"

class Character;
struct ActionBlend;
struct AnimClip;
struct AnimNode;
struct AnimState;
struct ClipActionSpec;
struct LocomotionData;
struct ModeParameters;
struct RouteGateRecord;
struct SelectionResult;
struct LocomotionSetEntry;
class MovementState;

// Values shared by the movement's steps (one name is one value).
namespace Movement {
constexpr float kUnit = 1.0f;
constexpr float kLowUnit = -1.0f;
constexpr float kCosMin = -1.0f;
constexpr float kHalfUnit = 0.5f;
constexpr float kMinDistance = 1.0e-3f;
constexpr float kSmallSpan = 0.1f;
constexpr float kFarDistance = 1.0e4f;
constexpr float kUnitTolerance = 1.0e-3f;
constexpr float kEpsilon = 1.0e-6f;
constexpr float kAngleScale = 57.2957795f;  // radians to degrees, the records' angle unit
constexpr float kAngleToRadians = 1.0f / kAngleScale;
constexpr float kPi = 3.14159265f;
constexpr float kClockToSeconds = 1.0f / 4294967296.0f;
constexpr int64_t kSecondsToClock = int64_t{1} << 32;
constexpr float kMinSpeedScale = 0.1f;
constexpr float kStartTolerance = 10.0f;
constexpr float kStartMinDistance = 0.25f;
constexpr float kDefaultBlend = 0.2f;
constexpr float kBehindAngle = 1.74532925f;  // 100 degrees, in radians
constexpr float kEndBlendFar = 3.0f;
constexpr float kEndSpeedMode2 = 0.5f;
constexpr float kPassMargin = 0.05f;
constexpr float kSlerpEpsilon = 1.0e-4f;
constexpr float kStraightCos = 0.95f;
constexpr float kLookAheadDistance = 1.0f;
constexpr float kMoveSpeed = 0.3f;
constexpr float kStopTurnLimit = 30.0f;
constexpr float kStartMaxAngle = 45.0f;
// The built-in response-curve name of each mode and the group every curve is named in.
constexpr uint64_t kModeCurveNames[3] = {0x5b7f0c3a61d24e81, 0x5b7f0d3a61d25034, 0x5b7f0e3a61d251e7};
constexpr uint64_t kCurveGroup = 0x75f42619fa6a9f36;
// The tag a curve is filed with in that group.
constexpr uint64_t kCurveRecordTag = 0x1b0c4bd1f6a5e9a3;
constexpr uint64_t kDefaultCurveName = 0xfb4d68e6cdf25b3e;
// The name constants the owner's kind continues into its three locomotion-set names: A for
// an item action that is ready, B for one that is armed, C for none.
constexpr std::string_view kSetNameConstants[3] = {"/sets/ready", "/sets/armed", "/sets/plain"};
// The animation-set name selected when a mode has no entry.
constexpr uint64_t kNoSetName = 0x5fdd00774fcfd349;
// The key of the value the owner's locomotion data supplies.
constexpr uint64_t kDataValueKey = 0xf07a43adca282a6b;
// The support object the moving state follows and the link component attached to it.
constexpr uint64_t kSupportKind = 0x19097f51417c39d2;
constexpr uint64_t kMoveLinkType = 0xec9ee8ef7ecc9c65;
// The motion kinds the surface can call for, and the graph states of the mode changes.
constexpr uint64_t kKindSpecialA = 0x913ef19ec3da93c0;  // surface kind 0; wins over every other
constexpr uint64_t kKindSpecialB = 0x8935793dda14500b;  // surface kind 1
constexpr uint64_t kModeChangeStateA = 0xd6d893fde9e2a791;
constexpr uint64_t kModeChangeStateB = 0xfdf0efe3dd1b423e;
constexpr uint64_t kModeChangeClipState = 0xd200dda2347cce59;
constexpr uint64_t kIdleAction = 0x28874edbe610815;
// The second graph's node of a selected action, and its state in which no action may start.
constexpr uint64_t kSelectedActionNode = 0x4a5a7534ab1f01df;
constexpr uint64_t kActionBlockingGraphState = 0x95dc228027dd5838;
// Playback rates of a stride-matched or selected action, and the weights of the kind query.
constexpr float kRateMin = 0.7f;
constexpr float kRateMinRun = 0.85f;
constexpr float kRateMax = 1.3f;
constexpr float kKindWeightA = 0.5f;
constexpr float kKindWeightB = 0.5f;
constexpr float kKindScale = 1.0f;
constexpr float kDefaultClipBlend = 0.2f;
// Stride matching: how far the arrival phase may drift (seconds of clip) before a new one is
// chosen, the summed foot distance a pose match accepts, how fast the rate follows its target
// (per second), the shortest path worth matching, and a step sample's half window (a share of
// the clip).
constexpr float kPhaseDriftTime = 0.15f;
constexpr float kPoseTolerance = 1.0f;
constexpr float kRateResponse = 4.0f;
constexpr float kStrideMinPath = 1.5f;
constexpr float kStepHalfWindow = 0.05f;
// The tracks a stride match samples: the root, and the two feet.
constexpr uint64_t kRootTrack = 0x509903bb65ac341e;
constexpr uint64_t kFootTrackA = 0x5a52202ce3f64436;
constexpr uint64_t kFootTrackB = 0xf2099db117ba20bc;
constexpr uint64_t kWalkInPlaceState = 0xa7bab3ef2c54087d;
// Tuning values.
extern float gDefaultSpeedScale;
extern float gSteerTurnRate;
extern float gGateTimeA;
extern float gGateTimeB;
extern float gMaxStepTurn;
// The forward (+z) and default vectors of the movement.
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};

// The vector's horizontal part.
inline Vec4 Horizontal(const Vec4& v) {
    return {v.x, 0.0f, v.z, 0.0f};
}
// The unit direction along v, or `fallback` when v has no usable length.
inline Vec4 NormalizeOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kEpsilon) return fallback;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}
}  // namespace Movement

class CharacterComponent0 : public SelectionComponent {
public:
    static constexpr int32_t kStatusIdle = 0;
    static constexpr int32_t kStatusPending = 1;
    static constexpr int32_t kStatusRunning = 2;
    static constexpr int32_t kStatusSucceeded = 3;
    static constexpr int32_t kStatusFailed = 4;

    CharacterComponent0();
    ~CharacterComponent0() override;

    // A new component for the character from the current heap, zero-filled and attached, or
    // null when memory ran out.
    static CharacterComponent0* Create(Character* character);
    // Binds the component to its owner and starts the runner in the idle state; false when
    // the runner could not get its memory.
    static bool OnAttach(CharacterComponent0* component, Character* owner);

    // ---- requests ----
    // Takes the request for the next frame step; returns its ticket.
    static uint32_t SubmitRequest(CharacterComponent0* component, const MovementRequest& request);
    static void SubmitMove(CharacterComponent0* component, const MoveSpec& spec);
    static void SubmitTurn(CharacterComponent0* component, const TurnSpec& spec);
    static void TakePendingRequest(CharacterComponent0* component);
    static bool IsRunningRequest(const CharacterComponent0* component, const MovementRequest& request);
    static void ApplyTurnSpec(CharacterComponent0* component, const FacingSpec& spec);
    static bool StartMove(CharacterComponent0* component, MovementRequest* request);
    // Ends the current request with status 3 or 4.
    static void FinishRequest(CharacterComponent0* component, int32_t status);
    static void Stop(CharacterComponent0* component, bool notify);
    static void Reset(CharacterComponent0* component, const void* argument);
    static void ResetToIdle(CharacterComponent0* component);

    // ---- the two per-frame steps ----
    // Returns whether the owner's motion is handled this frame.
    static bool Tick(CharacterComponent0* component);
    static void LateTick(CharacterComponent0* component);
    // The two steps as the owner's component table runs them each frame.
    void FrameWork() override;
    void LateFrameWork() override;
    static bool WriteLocomotionOutput(CharacterComponent0* component);

    // ---- modes and clips ----
    static LocomotionModeSelector ResolveMode(CharacterComponent0* component,
                                              const LocomotionModeSelector& selector);
    static uint64_t SelectModeAnimationSet(CharacterComponent0* component, int32_t mode);
    static void RefreshSetEntries(CharacterComponent0* component, const LocomotionData* data);
    static uint64_t GetLocomotionClip(const CharacterComponent0* component,
                                      const LocomotionModeSelector& selector);
    static void SetClipOverride(CharacterComponent0* component, uint64_t clip, int64_t duration,
                                float maxDistance);
    static int32_t FirstAvailableMode(const CharacterComponent0* component);
    static uint32_t MovementMask(const CharacterComponent0* component);
    static float GetNormalizedSpeed(const CharacterComponent0* component);
    static void SetTargetFacingDirection(CharacterComponent0* component, const Vec4& direction);
    static void SetRequestedMode(CharacterComponent0* component, int32_t mode);
    // Stores a mode set through the component; the echo of the component's own change is not.
    static void SetMotionMode(CharacterComponent0* component, int32_t mode);
    // The owner's locomotion data changed: entries, modes, the animation set and the data's
    // value and curve follow it.
    static void OnLocomotionDataChanged(CharacterComponent0* component, int32_t motionMode,
                                        const LocomotionData* data);
    static void RefreshAnimValues(CharacterComponent0* component);
    static void SetValue(CharacterComponent0* component, uint64_t key, float value) {
        KeyedValueSet::Set(&component->values, key, value);
    }
    static bool GetValue(const CharacterComponent0* component, uint64_t key, float* out) {
        return KeyedValueSet::Get(&component->values, out, key);
    }
    static void RemoveValue(CharacterComponent0* component, uint64_t key) {
        KeyedValueSet::Remove(&component->values, key);
    }
    static void SetStrideClip(CharacterComponent0* component, uint64_t handle, float weight) {
        component->strideClip = handle;
        component->strideClipWeight = weight;
    }
    // ---- motion and action modes ----
    // The motion mode the path and the owner's settings call for; the current one when the
    // owner's mode table has no entry for it.
    static int32_t ChooseMotionMode(const CharacterComponent0* component);
    // The motion kind of the surface ahead (a name hash), 0 when there is nothing to ask.
    static uint64_t PathMotionKind(const CharacterComponent0* component);
    // Run by the moving and standing states each frame.
    static void UpdateMotionMode(CharacterComponent0* component);
    // False, changing nothing, while a change runs, for a mode the owner lacks, or while the
    // graph cannot take the change; true at once for equal modes.
    static bool TryChangeMotionMode(CharacterComponent0* component, int32_t oldMode, int32_t newMode,
                                    bool keep);
    static bool TryEnterActionMode(CharacterComponent0* component);
    // The action mode the owner's item action calls for (0, 1 or 2), and selecting its set.
    virtual int32_t ChooseActionMode(bool checkTarget);
    virtual bool ApplyActionMode(int32_t mode);
    // The owner's three locomotion-set names from its kind into setNames; true when the name
    // registry knows all three.
    static bool BuildSetNames(CharacterComponent0* component);
    // Tells the item component the current state's aim and whether the owner's locomotion data
    // holds the first set name.
    static void UpdateItemAim(CharacterComponent0* component);
    // The travel gates other code asks before handing the component a route.
    virtual bool RouteGate(RouteGateRecord* out);
    // The path of the variant-B carrier that carries the owner, or null when none does.
    static const PathObject* CarrierPath(const Character* owner);
    // The owner's own move may be handed a route: it steers a ready path with no switch
    // pending and nothing blocking it.
    bool OwnMoveMayRoute(const Character* owner);
    virtual bool IsRouteUsable();
    // ---- actions in place of walking ----
    static void EnterSelectedAction(CharacterComponent0* component, const SelectionResult& result);
    // False, with the runner where it was, when the gate refuses, the clip is unknown or its
    // motion leaves the surface.
    static bool RequestClipAction(CharacterComponent0* component, uint64_t clip, const ClipActionSpec& spec,
                                  bool b);
    virtual bool ClipActionGate() const { return true; }
    virtual bool MayStartAction(bool allowDuringClip);
    // out := the id of the idle action played on the owner's graph (0 when none was).
    static void StartGraphAction(CharacterComponent0* component, uint32_t* out, const ActionBlend* blend);
    // ---- stride matching ----
    static void UpdateStrideMatch(CharacterComponent0* component);
    static bool StrideEligible(const CharacterComponent0* component);
    static float PhaseAdd(float a, float b);
    static float PhaseDiff(float a, float b);
    static float PhaseDistance(float a, float b);
    // The phase the owner's feet stand at in the clip: the second graph's time while it plays
    // the clip, else the pose match of the owner's foot record; -1 without either.
    static float ClipPhase(const CharacterComponent0* component, const AnimClip* clip);
    // The track's position at normalised time t and its velocity over the half window around
    // it; false for a missing clip or track, or a window of no length.
    static bool SampleTrack(const AnimClip* clip, uint64_t key, float t, Vec4* position, Vec4* velocity);
    // How many walk-in-place nodes of the second graph step faster or turn harder than allowed.
    static int32_t CountBlockingSteps(const CharacterComponent0* component, float speedLimit);
    static bool StepWithinLimits(const AnimState* node, const AnimClip* clip, float rate, float limit);
    static float DistanceOrFar(const CharacterComponent0* component) {
        return component->remainingDistance >= 0.0f ? component->remainingDistance : Movement::kFarDistance;
    }
    // The runner's pending word, cleared after a stop and before a dispatch.
    static void ClearRunnerWord(CharacterComponent0* component) { component->runner.ClearPendingSwitch(); }

    // ---- the trail ----
    static void ResetTrail(CharacterComponent0* component);
    static void TransformTrail(CharacterComponent0* component, const Transform& shift);

    // ---- path following and steering ----
    static void CorrectPathEnd(CharacterComponent0* component, const Quat& facing, float arriveRadius);
    static bool IsNearPathEnd(const CharacterComponent0* component, float extraRadius);
    static bool IsFacingAligned(const CharacterComponent0* component, float tolerance);
    // May turn a pass-through end into an arrival, marking the request as one with a target.
    static void CheckTargetBehind(CharacterComponent0* component, MovementRequest* request, bool* passed);
    static void DetectEndPassed(CharacterComponent0* component);
    static void ReplacePath(CharacterComponent0* component, const PathObject* path, const FacingSpec& spec);
    static bool SteerTowards(CharacterComponent0* component, const Vec4& direction, bool immediate);
    static void SetMoveDirection(CharacterComponent0* component, const Vec4& direction);
    static bool TwoPointEndReached(const CharacterComponent0* component);
    static void DirectionAlongPath(CharacterComponent0* component);
    // The root-motion hooks the animation update calls through the component: the node's root
    // motion (in: before the step, out: after it), or the node itself, is turned towards the
    // heading of the node's data at the steering rate; false when nothing was turned.
    static bool AdjustRootMotion(CharacterComponent0* component, AnimNode* node, const Transform& in,
                                 Transform* out);
    static bool AlignNodeToSteer(CharacterComponent0* component, AnimNode* node);
    // The node acceptance test: whether the current state lets the node be turned towards
    // the steering heading. Without a state no node is.
    virtual bool AcceptsNode(const AnimNode* node) const;

    // ---- the states ----
    static void EnterIdle(CharacterComponent0* component);
    static void EnterIdleAndSync(CharacterComponent0* component);
    static void EnterStop(CharacterComponent0* component);
    static void EnterMoveDefault(CharacterComponent0* component);
    static void EnterMoveOrIdle(CharacterComponent0* component);
    static void EnterMoveOrIdleWith(CharacterComponent0* component, const void* params);
    static void EnterStart(CharacterComponent0* component, const void* motionRecord);
    static void ResumeFromAnimation(CharacterComponent0* component, bool refreshEntries);
    MovementState* CurrentState() const;
    bool IsInState(uint64_t nameHash) const { return runner.GetCurrentNameHash() == nameHash; }
    bool IsInSelectedActionState() const;
    bool IsInStopState() const;
    bool IsInMotionModeChangeState() const;
    bool IsInClipActionState() const;

    // ---- queries ----
    bool IsRunning() const { return requestStatus == kStatusRunning; }
    bool HasSucceeded() const { return requestStatus == kStatusSucceeded; }
    bool HasFailed() const { return requestStatus == kStatusFailed; }
    int32_t GetActiveMode() const { return activeMode.mode; }
    int32_t GetRequestedMode() const { return requestedMode.mode; }
    int32_t GetEndMode() const { return endMode; }
    int32_t GetMotionMode() const { return motionMode; }
    const LocomotionSetEntry* GetActiveSetEntry() const;
    bool IsModeExplicit() const { return activeMode.isExplicit != 0 && activeMode.alternative != 0; }
    Character* Owner() const;
    Vec4 OwnerForward() const;
    Vec4 OwnerPosition() const;
    float OwnerRadius() const;
    Vec4 OwnerVelocity() const;
    // The owner's position at the last late step (its own position before the first).
    Vec4 PreviousPosition() const;
    GameTime OwnerClock() const;
    float FrameStepSeconds() const;
    // The current state's reference vector, the forward vector without a state.
    Vec4 ReferenceVector() const;

    // ---- the component's own virtual operations ----
    virtual void OnStop() {}
    virtual bool CanAccept() const { return true; }
    // A move request is running.
    virtual bool IsMoving() const {
        return requestStatus == kStatusRunning && currentRequest.kind == MovementRequest::kMove;
    }
    virtual bool IsTurning() const {
        return requestStatus == kStatusRunning && currentRequest.kind == MovementRequest::kTurn;
    }
    // A request is under way or waits to be taken: a new turn or move would cut across it.
    bool IsBusy() const override {
        return requestStatus == kStatusPending || requestStatus == kStatusRunning;
    }
    // The component steers while a locomotion mode is explicitly driving the owner.
    virtual bool IsSteering() const { return activeMode.isExplicit != 0; }
    // While locked the component takes no new action; its steering object locks apart and
    // stamps when its steering last changed.
    virtual bool IsLocked() const { return locked != 0; }
    struct SteeringObject {
        uint8_t locked = 0;
        GameTime lastChangeStamp = kNeverTime;
        bool IsLocked() const { return locked != 0; }
    };
    uint8_t locked = 0;
    SteeringObject steering;
    // What the engine's body keeps of the owner's contact with other bodies (when the current
    // move began, the last contact, whether one touches now), its first state test and its
    // movement value; the hit rules read them.
    static GameTime GetFirstStamp(const CharacterComponent0* c) { return c->firstStamp; }
    static GameTime GetContactStamp(const CharacterComponent0* c) { return c->bodyContactStamp; }
    static bool HasContact(const CharacterComponent0* c, int32_t /*kind*/) { return c->inContact != 0; }
    static bool TestStateA(const CharacterComponent0* c) { return c->bodyStateA != 0; }
    static float GetMovementValue(const CharacterComponent0* c) { return c->movementValue; }
    GameTime firstStamp = kNeverTime;
    GameTime bodyContactStamp = kNeverTime;
    uint8_t inContact = 0;
    uint8_t bodyStateA = 0;
    float movementValue = 0.0f;
    virtual bool IsHolding() const { return false; }
    // steerDirection while steering or while a move waits that turns more than in place, else
    // the owner's forward.
    virtual Vec4 FacingDirection() const;
    virtual void OnPassedTarget(int32_t /*value*/) { ++passedTargetNotices; }
    virtual bool PassesEnd() const { return false; }
    virtual bool IsAlternativeVariant(int32_t /*mode*/) const { return false; }
    virtual void AttachTarget(uint64_t target, const Quat& facing) {
        attachedTarget = target;
        attachedFacing = facing;
    }
    virtual void OnStopNotification(const void* /*record*/, int32_t /*argument*/) {}
    virtual void Abort(const void* params);
    virtual float ReferenceLength() const { return Movement::kUnit; }
    virtual int32_t ResolveModeValue(int32_t mode, int32_t alternative);
    virtual bool KeepsMode() const { return false; }
    // The active mode's locomotion parameters, null while the mode has none.
    virtual const ModeParameters* GetModeParameters() const { return nullptr; }

    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- data, in the order the component keeps it ----
    StateRunner runner;
    int32_t motionMode = 0;
    LocomotionModeSelector activeMode;
    LocomotionModeSelector requestedMode;
    uint8_t orientOnly = 0;
    uint8_t hasLocomotionSets = 0;
    uint8_t suppressModeEcho = 0;
    uint8_t speedFlag = 0;
    uint8_t endApproached = 0;
    Quat targetFacing;
    int32_t endMode = 0;
    int32_t requestValueB = 1;
    uint8_t requestFlagC = 0;
    uint64_t strideClip = 0;
    float strideClipWeight = 0.0f;
    float remainingDistance = -1.0f;
    Vec4 desiredDirection = Movement::kForward;
    Vec4 steerDirection = Movement::kForward;
    PathFollowState path;
    int32_t requestStatus = kStatusIdle;
    uint32_t requestCounter = 0;
    MovementRequest pendingRequest;
    MovementRequest currentRequest;
    MovementRequest previousRequest;
    GameTime modeTimestamp = kNeverTime;
    KeyedValueSet values{};
    SelectionResult selection;  // the last evaluation's result, handed to the selected action
    const LocomotionSetEntry* setEntries[3] = {};
    uint64_t setRefs[4] = {};
    uint64_t modeOverride[3] = {};
    uint64_t modeResolved[3] = {};
    StrideMatchBlock stride;
    uint8_t routeUsable = 0;
    uint64_t routeService = 0;  // the locomotion data's first entry, as the route gate last read it
    // The owner's three locomotion-set names (A, B, C), 0 until its kind's names are known.
    uint64_t setNames[3] = {};
    MovementTrail trail;
    uint64_t clipOverride = 0;
    GameTime clipOverrideStart = kNeverTime;
    int64_t clipOverrideDuration = 0;
    float clipOverrideMaxDistance = -1.0f;

    // What the base forms of the virtual hooks keep, for the code that reads them.
    uint64_t attachedTarget = 0;
    Quat attachedFacing;
    uint32_t passedTargetNotices = 0;
    uint32_t aborts = 0;
    uint32_t lateSteps = 0;  // late steps run, the trail's evidence of each frame
};

// What the movement components' mode updates did in this run: the run's "movement" line.
namespace MovementModeCounts {
uint64_t Updates();
uint64_t Changes();
void Reset();
}  // namespace MovementModeCounts
