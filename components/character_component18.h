#pragma once

// The travel component in slot 18 of a variant-C character's table: it takes a character to
// a destination along a path or straight towards a point and orientation. Requests wait as
// pending until the next tick makes them current; the component steers a smoothed heading
// towards the wanted direction, plays start, turn and stop actions through the states of its
// runner, reports success or failure in the current request's status and feeds a speed value
// into the owner's animation each frame.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "character/class/character_component_table.h"
#include "components/movement_request.h"
#include "engine/animation/anim_action_player.h"
#include "engine/tick/state_runner.h"
#include "engine/world/transform.h"

class Character;
struct AnimClip;
struct AnimState;
struct AnimationComponent;
struct MotionRecord;

namespace Travel {
constexpr Vec4 kDefaultTravelVector{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kForwardVector{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 kUpVector{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kSpeedDotLow = 0.5f;  // at or above it the full speed value
constexpr float kSpeedDotFactor = 0.25f;
constexpr float kSpeedFactorLow = 0.25f;
constexpr float kSpeedSmoothRate = 6.0f;
constexpr float kClockToSeconds = 1.0f / 4294967296.0f;
constexpr float kTurnRate = 6.0f;
constexpr float kTurnSpeedLow = 1.0f;
constexpr float kTurnSpeedHigh = 5.0f;
constexpr float kTurnRateLow = 3.0f;
constexpr float kMinCos = -1.0f;
constexpr float kSlerpEpsilon = 1.0e-3f;
constexpr float kMinVectorLength = 1.0e-3f;
constexpr float kFacingTolerance = 10.0f;
constexpr float kRadToDeg = 57.2957795f;
constexpr float kMinClipSpan = 1.0e-3f;
constexpr float kNormalizeEpsilon = 1.0e-6f;

// The vector's horizontal part.
inline Vec4 Horizontal(const Vec4& v) {
    return {v.x, 0.0f, v.z, 0.0f};
}
// The unit direction along v, or `fallback` when v has no usable length.
inline Vec4 NormalizeOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kNormalizeEpsilon) return fallback;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return {v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}
// A request's orientation, kept as four floats, as a rotation.
inline Quat AsQuat(const Vec4& v) {
    return Quat{v.x, v.y, v.z, v.w};
}
// The name hash of the animation parameter the speed value is fed into.
constexpr uint64_t kSpeedParameter = 0x6f1e3cd2a9b05e47;
extern float gMaxTurnRate;  // degrees a second a fitting clip may turn

// Of the clamped-range map: y0 at or below the lower x end, y1 at or above the upper one.
float LinearRemap(float x0, float x1, float y0, float y1, float v);
}  // namespace Travel

// The destination of a path request; copied whole.
struct TravelTarget {
    uint64_t key = 0;  // 0: none
    Vec4 orientation = Travel::kDefaultTravelVector;
    int32_t facingKind = 2;  // 0: face the orientation at the end; 1: arrive on the path's end
    int32_t word = 3;
    uint8_t flag = 0;
    Vec4 direction;  // where the owner should face at the target
    int32_t pathId = -1;
    float radius = 0.0f;
    uint8_t flags[4] = {};
};

// What a direct request asks: the point or orientation with its facing block and radius.
struct TravelDirect {
    Vec4 point = Travel::kDefaultTravelVector;
    int32_t facingKind = 2;
    int32_t word = 3;
    uint8_t flag = 0;
    float radius = 0.0f;
    uint8_t flagB = 0;
};

// The facing block a target update writes: the vector, the two words and the byte.
struct TravelFacingBlock {
    Vec4 vector = Travel::kDefaultTravelVector;
    int32_t facingKind = 2;
    int32_t word = 3;
    uint8_t flag = 0;
};

struct TravelRequest {
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModePath = 1;
    static constexpr int32_t kModeDirect = 2;
    static constexpr int32_t kStatusRequested = 1;
    static constexpr int32_t kStatusActive = 2;
    static constexpr int32_t kStatusSucceeded = 3;
    static constexpr int32_t kStatusFailed = 4;

    int32_t id = -1;  // -1 for path requests
    int32_t mode = kModeNone;
    int32_t status = 0;
    float radius = 0.0f;
    TravelTarget pathTarget;
    Vec4 directPoint = Travel::kDefaultTravelVector;
    int32_t directFacingKind = 2;
    int32_t directWord = 3;
    uint8_t directFlag = 0;
    float directRadius = 0.0f;
    uint8_t directFlagB = 0;

    // id -1; mode, status and radius 0; the rest kept.
    static void Reset(TravelRequest* request) {
        request->id = -1;
        request->mode = kModeNone;
        request->status = 0;
        request->radius = 0.0f;
    }
    // The orientation the request ends on: the path target's, or the direct point.
    static Vec4 Orientation(const TravelRequest& request) {
        return request.mode == kModeDirect ? request.directPoint : request.pathTarget.orientation;
    }
    static int32_t FacingKind(const TravelRequest& request) {
        return request.mode == kModeDirect ? request.directFacingKind : request.pathTarget.facingKind;
    }
};

// The block the support state takes: a blend (negative: the owner's) and a mode byte.
struct TravelSupportBlock {
    float blend = -1.0f;
    uint8_t mode = 2;
};

class CharacterComponent18 : public TableComponent {
public:
    static constexpr int32_t kSlot = 18;
    // Graph states the travel reads and plays.
    static constexpr uint64_t kStartAction = 0x1f48d62a7b746a20;
    static constexpr uint64_t kStopAction = 0xdc78d70700d2b9e3;
    static constexpr uint64_t kOtherStartAction = 0x28874edbe610815;
    static constexpr uint64_t kIdleAction = 0x16eb11126841b425;
    static constexpr uint64_t kRootTrack = 0x509903bb65ac341e;
    static constexpr uint64_t kBlockingClip = 0xa7bab3ef2c54087d;
    // The support object the travel may go with and the link attached to it.
    static constexpr uint64_t kSupportKind = 0x19097f51417c39d2;
    static constexpr uint64_t kTravelLinkType = 0x26b0530020b22c08;

    CharacterComponent18();
    ~CharacterComponent18() override;

    // A new component for the character from the current heap, attached, or null when memory
    // ran out.
    static CharacterComponent18* Create(Character* character);
    static CharacterComponent18* Of(const Character* character);
    // Registers the runner in TravelInactive and clears requests and paths; false when the
    // runner could not get its memory.
    static bool OnAttach(CharacterComponent18* component, Character* owner);
    void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- requests ----
    static void RequestPathTravel(CharacterComponent18* component, const TravelTarget& target);
    static void RequestDirectTravel(CharacterComponent18* component, const TravelDirect& direct);
    // A path for the pending request (with its facing block) or, without one, for the current.
    static void UpdateTarget(CharacterComponent18* component, const PathObject& path,
                             const TravelFacingBlock& block);
    static void UpdateCurrentTarget(CharacterComponent18* component, const TravelRequest& request);
    static void Restart(CharacterComponent18* component, const TravelRequest& request);
    static void Stop(CharacterComponent18* component, bool withNotify);
    // Back to TravelInactive; the previous request is kept.
    static void Reset(CharacterComponent18* component);
    static int32_t ClearPaths(CharacterComponent18* component);

    // ---- per frame ----
    static void Tick(CharacterComponent18* component);
    void FrameWork() override { Tick(this); }
    static void StepStateA(CharacterComponent18* component);
    static void StepStateB(CharacterComponent18* component);
    static void ActivateRequest(CharacterComponent18* component, const TravelRequest& request);
    static void ActivatePath(CharacterComponent18* component, const PathFollowState& path);
    // Takes the pending path over when it is ready, then clears it.
    static void ActivatePendingPath(CharacterComponent18* component);
    static void UpdateHeading(CharacterComponent18* component, bool snap);

    // ---- queries ----
    static bool IsSucceeded(const CharacterComponent18* c) {
        return c->pendingRequest.status == 0 && c->currentRequest.status == TravelRequest::kStatusSucceeded;
    }
    static bool IsFailed(const CharacterComponent18* c) {
        return c->pendingRequest.status == 0 && c->currentRequest.status == TravelRequest::kStatusFailed;
    }
    static bool IsTravelling(const CharacterComponent18* c) {
        return c->currentRequest.status == TravelRequest::kStatusActive || c->pendingRequest.status != 0;
    }
    static uint64_t CurrentStateId(const CharacterComponent18* c) {
        return c->stateRunner.GetCurrentNameHash();
    }
    static bool IsInactive(const CharacterComponent18* c);
    static bool IsPathMoving(const CharacterComponent18* c);
    static bool IsTurningOrMoving(const CharacterComponent18* c);
    static bool IsNearDestination(const CharacterComponent18* c);
    static bool IsFacingTarget(const CharacterComponent18* c);
    static bool IsPathWithinReach(const CharacterComponent18* c, float extra);
    static bool IsInStartAction(const CharacterComponent18* c);
    static bool IsInStopAction(const CharacterComponent18* c);
    // The component's destination test: a current request under way.
    static bool HasDestination(const CharacterComponent18* c) {
        return c->currentRequest.status == TravelRequest::kStatusActive;
    }
    // While the owner may not act, the component's frame steps leave its motion alone.
    static bool IsSuspended(const CharacterComponent18* c);
    static uint32_t BlockMask(const CharacterComponent18* c) { return IsSuspended(c) ? 0u : 256u; }
    static void SetTravelResult(CharacterComponent18* component);
    static void GetFacingDirection(const CharacterComponent18* c, Vec4* out);
    static void GetTargetPoint(const CharacterComponent18* c, Transform* out);
    static float GetSpeedFactor(const CharacterComponent18* c);
    static bool GetTravelAlignment(const CharacterComponent18* c, const AnimState* node, const Vec4& position,
                                   Transform* out);
    static void GetStatePoint(const CharacterComponent18* c, Vec4* out);
    static int32_t CountBlockingNodes(const CharacterComponent18* c, float limit);
    // Whether the clip played at normalised time t moves and turns within the limit around t.
    static bool ClipFits(uint32_t skeleton, const AnimClip* clip, float t, float scale, float limit);
    // The owner's position, zero without an owner.
    static Vec4 Position(const CharacterComponent18* c);

    // ---- actions (the states' part) ----
    static void PlayTravelAction(CharacterComponent18* component, uint64_t actionKey);
    static void PlayIdleAction(CharacterComponent18* component);
    static void RefreshVariantParameter(CharacterComponent18* component);
    static const AnimClip* ChooseStartClip(const CharacterComponent18* c);
    static const AnimClip* ChooseDirectClip(const CharacterComponent18* c, const PathFollowState& path,
                                            float* outDistance);
    static const AnimClip* ChooseFinalClip(const CharacterComponent18* c);
    static void StartOrSupport(CharacterComponent18* component);
    static void StopOrSupport(CharacterComponent18* component);
    static void PathStartOrSupport(CharacterComponent18* component);
    static void DecideFromGraph(CharacterComponent18* component);
    static bool NeedsFinalTurn(const CharacterComponent18* c);

    // ---- transitions (the runner switches at its next sync) ----
    static void EnterInactive(CharacterComponent18* c);
    // The transition state reads the owner's transition record: its mode as the kind (3: it ends
    // in a start), its end time as the snap time and its leave time as the minimum time.
    static void EnterTransition(CharacterComponent18* c, const MotionRecord& record);
    static void EnterHoldingState(CharacterComponent18* c);
    static void EnterPathStartState(CharacterComponent18* c);
    static void EnterPathMoving(CharacterComponent18* c);
    static void EnterStopping(CharacterComponent18* c);
    static void EnterDirectStartState(CharacterComponent18* c, const AnimClip* clip);
    static void EnterFinalTurnState(CharacterComponent18* c);
    static void EnterSupportWait(CharacterComponent18* c);
    static void EnterWithSupportState(CharacterComponent18* c, const TravelSupportBlock& block);

    // Hooks other parts of the owner may take: a key target of a path request, the end of a
    // travel that asked for notice and the owner coming to rest.
    virtual void OnKeyTarget(uint64_t /*key*/, const Vec4& /*orientation*/) {}
    virtual void OnStopNotify() {}
    virtual void OnIdle(int32_t /*argument*/) {}

    StateRunner stateRunner;
    uint32_t requestCounter = 0;
    TravelRequest previousRequest;
    TravelRequest currentRequest;
    TravelRequest pendingRequest;
    PathFollowState pendingPath;
    PathFollowState activePath;
    int32_t segmentIndex = -1;
    Vec4 lastPosition;
    Vec4 desiredDirection;
    Vec4 heading;
    // Whether the owner plays the first of its two settings (its component record's flag).
    uint8_t settingsFlag = 0;
};

namespace TravelTuning {
extern bool gUseSupportTravel;
extern float gPassTolerance;
extern float gSupportSpeedScale;
extern bool gDebugTravelAlignment;
extern float gArrivalCos;
}  // namespace TravelTuning

// The travel's own counts for the run's summary.
namespace TravelCounts {
void Reset();
uint64_t Attached();
uint64_t Ticks();
uint64_t Requests();
uint64_t Results();
void NoteResult();
}  // namespace TravelCounts
