#pragma once

// The third-person follow camera: from a pivot above the followed character it sits on a
// boom whose distance and height one parameter reads from a curve, in a planar view
// direction. Each frame Update moves the pivot, carries the camera with the ground under the
// character, follows the up axis, applies the camera stick or turns by itself and submits a
// fan of sphere casts; Evaluate collects them, picks where the camera may stand, smooths the
// position with critically damped springs and returns the view.

#include <cstddef>
#include <cstdint>

#include "camera/follow/follow_camera_settings.h"
#include "engine/camera/boom_curve.h"
#include "engine/camera/camera_system.h"
#include "engine/core/game_time.h"
#include "engine/spatial/shape_query.h"

class Character;

// A vector step of the critically damped spring: out := the new value, velocity updated in
// place; a negative omega takes the target and leaves the velocity.
Vec4* SmoothCritical(Vec4* velocity, Vec4* out, const Vec4& current, const Vec4& target, float dt,
                     float omega);

class FollowCamera : public EngineCamera {
public:
    static constexpr uint64_t kTypeHash = 0x5fa1a64ebb6dd3f6;
    static constexpr uint64_t kParentTypeHash = 0x443b2314c0949ba3;
    static constexpr uint32_t kRegistrationFlags = 0xc000;
    static constexpr int32_t kProbeCapacity = 200;
    static constexpr int32_t kVerticalProbes = 10;
    static constexpr int32_t kSideProbes = 20;
    static constexpr int32_t kSpreadProbes = 3;

    // Probe filter masks: with the game's mode flag, with the character's filter test, else.
    static constexpr uint64_t kModeProbeMask = 0x261da06104e;
    static constexpr uint64_t kTestedProbeMask = 0x261de06106a;
    static constexpr uint64_t kProbeMask = 0x261de06106e;
    static constexpr uint64_t kOffsetProbeMask = 0x61da06000a;
    static constexpr uint64_t kProbeFlags = 0x2000;

    // Character tags the camera reads.
    static constexpr uint64_t kNearProbeTag = 0x7c3664a11cea0392;
    static constexpr uint64_t kUpStiffnessTag = 0x4efd6878a062ffe6;
    static constexpr uint64_t kSupportForwardTag = 0x15a477e9f9a165ad;
    static constexpr uint64_t kProfileTag = 0xd23b314cb3a3c050;
    static constexpr uint64_t kPivotPointName = 0x9585bd99639278e2;
    static constexpr uint64_t kHoldAnimationState = 0x7b45817ae2a56e76;
    static constexpr uint64_t kStepAnimationState = 0xbbbb65720404968a;
    static constexpr uint64_t kHintMessage = 0xdb27b7c6f1993905;
    static constexpr uint64_t kDeadZoneRecord = 0x5e50621719925bd0;
    // Bit of the base flags that Start sets.
    static constexpr uint32_t kStartedFlag = 0x08;

    FollowCamera();
    ~FollowCamera() override;

    // Builds in `place` when given, else in zero-filled 32-byte aligned memory of the current
    // heap; null when that fails.
    static FollowCamera* Create(void* place);
    // The registry's factory.
    static void* CreateFromRegistry(void* argument, void* place);
    static ClassDescriptor* Descriptor();
    static void operator delete(void* block);
    static void* operator new(size_t, void* place) { return place; }

    // ---- the frame ----
    void Update(const CameraFrameContext* context) override;
    CameraView* Evaluate(CameraView* out, const CameraFrameContext* context) override;
    void HandleMessage(uint64_t messageId, const Vec4* values, int32_t valueCount) override;
    int32_t Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override;

    // ---- operations the camera calls on itself (a derived camera may replace them) ----
    virtual void OrientationHint(const Vec4& direction);
    virtual float LiftScale(Vec4* out, const Vec4& point);
    virtual bool CollisionTest(float radius);
    virtual void BuildQueryFilter(QueryExclusions* out);
    virtual Vec4* BoomDirectionAt(Vec4* out, float t);
    virtual Vec4* GetUpVector(Vec4* out) const;
    // Starts following `entity`: the always-reset fields, then (with an entity) the follow
    // state's start values, the settings key (0: the profile choice's) and the boom parameter
    // (below 0: searched along the view direction). The start view and keep-direction flag
    // are read only once the start chooses its direction.
    virtual void Start(WorldEntity* entity, uint64_t ignored, const Transform* startView, float boomParameter,
                       bool keepDirection, uint64_t key);
    virtual uint64_t* SelectProfile(uint64_t* out);
    virtual void ApplySettings();
    virtual float SideScale(float a, float b, float c);
    virtual Vec4* ComputeLiftOffset(Vec4* out, const Vec4& point);
    virtual bool TestCharacterState();
    virtual void AutoTurn(bool enable, float strength, const CameraFrameContext* frame, const Vec4& wanted,
                          Vec4* view);
    virtual float UpdateHeightOffset();
    virtual float GetProbeRadius() const { return probeRadius; }
    virtual Vec4* GetAnchorPoint(Vec4* out);
    virtual Vec4* GetPivot(Vec4* out);
    virtual Vec4* GetLookPoint(Vec4* out);
    virtual Vec4 FilterPlanarMotion(const Vec4& direction, float speed);
    virtual bool IsActiveCamera();
    virtual bool ApplyLookInput(Vec4* viewDirection, const CameraInput* input, const Vec4& unused,
                                bool allowAuto, const Vec4& lookTarget, float value,
                                const CameraFrameContext* frame);
    virtual Vec4* BoomPosition(Vec4* out, const Vec4& base, const Vec4& direction, float t, float zoomValue);
    virtual void ProbeScene(const CameraInput* input, const Vec4& pivotPoint, const Vec4& direction,
                            const Vec4& target, bool turnedNow, bool moving, const CameraFrameContext* frame,
                            float* zoomTargetField, const Vec4& motion);
    virtual void ChooseBoomGoal(const CameraInput* input, const Vec4& pivotPoint, const Vec4& direction,
                                const Vec4& target, bool turnedNow, bool moving,
                                const CameraFrameContext* frame, float* zoomTargetField, const Vec4& motion);
    virtual float FanResult(const Vec4& origin, const Vec4& end, const CameraProbe* fan, int32_t sideStart,
                            int32_t spreadStart, bool spreadMissed, Vec4* output);
    virtual float ClampParameter(float t) { return t; }

    // ---- activation and placement ----
    // The standard activation, then Start on the target (null while its handle is stale) with
    // the start view when the parameters give one and a searched boom parameter.
    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override;
    // Start again on `entity` at the current boom parameter, keeping the direction by the
    // restart flag.
    void Restart(WorldEntity* entity, const Transform* startView);
    // Re-aims the boom so that the camera passes through `point`: for now the boom parameter
    // the offset search finds for it.
    virtual void PlaceThrough(const Vec4& point);

    // ---- smoothing and boom ----
    Vec4* SmoothPosition(Vec4* out);
    Transform* ComputeLookRotation(Transform* out, const Vec4& eye, const Vec4& look);
    CameraView* GetView(CameraView* out);
    Vec4* GetNamedPoint(Vec4* out);
    float FindBoomParameter(const Vec4& wanted);
    float FindBoomParameterWithOffset(const Vec4& wanted, float offset);
    void ComputeYawGoal(const Vec4& point);
    float GetDistanceFactor();

    // ---- probes ----
    void BuildProbeFan(const Vec4& origin, const Vec4& end);
    void SetProbeInput(CameraProbe* probe, const Vec4& start, const Vec4& segment, float radius);
    int32_t AddProbe(const Vec4& origin, const Vec4& end, CameraProbe* fan, int32_t index);
    // AddProbe with its arguments in the other order.
    int32_t AddProbeFromNextSlot(CameraProbe* fan, int32_t index, const Vec4& origin, const Vec4& end);
    int32_t AddVerticalProbes(CameraProbe* fan, int32_t index, const Vec4& end, const Vec4& origin);
    int32_t AddSideProbes(CameraProbe* fan, int32_t index, const Vec4& end, const Vec4& origin);
    int32_t AddSpreadProbes(CameraProbe* fan, int32_t index);
    void EvaluateProbeFan(const Vec4& origin, const Vec4& end, Vec4* clear, Vec4* raised, Vec4* lowered,
                          Vec4* side, Vec4* mainNormal, float* resultWord, Vec4* output);
    Vec4* ScanSideProbes(Vec4* out, const Vec4& origin, const Vec4& end, const CameraProbe* fan,
                         int32_t sideStart);
    Vec4* ScanRaisedProbes(Vec4* out, const CameraProbe* fan, int32_t start, const Vec4& origin,
                           const Vec4& end);
    Vec4* ScanLoweredProbes(Vec4* out, const CameraProbe* fan, int32_t start, const Vec4& origin,
                            const Vec4& end);
    float ProbeHitFraction(const CameraProbe* fan, int32_t index, const Vec4& origin, const Vec4& end,
                           Vec4* normal) const;
    Vec4* ProbeClearPoint(Vec4* out, const CameraProbe* fan, int32_t index, const Vec4& origin,
                          const Vec4& end, Vec4* normal) const;
    static bool AnySpreadProbeMissed(const CameraProbe* fan, int32_t index);
    float EvaluateProbeDistances(const CameraProbe* fan, int32_t sideStart);
    bool IsProbeQueryBusy() const;

    // ---- collision offset ----
    Vec4* ComputeCollisionOffset(Vec4* out, const Vec4& direction, float t, bool runProbes);
    Vec4* SweepToTarget(Vec4* out, const Vec4& start, const Vec4& ignored, const Vec4& end);
    void Reposition(const Vec4& direction);

    // ---- look input and tuning ----
    float UpdateProbeRadius();
    int32_t SelectDeviceTuning();

    // ---- up axis, carry, turning ----
    void UpdateUpVector(bool snap);
    void CarryWithPlatform(Character* character);
    float GetHeightAboveCharacter();
    void SetTurnOverride(const Vec4& direction);
    void SetLookRequest(const Vec4& point, uint8_t mode);
    void MarkInput();
    Vec4* GetAimHint(Vec4* out);

    // ---- the followed character ----
    Character* GetFollowedCharacter();
    bool HasNearbyHostile();
    bool MatchesRequest(const CameraRequest* request, uint64_t a, uint64_t b);

    // ---- per-frame results ----
    Vec4 viewDirectionOut{};
    Vec4 pivotDelta{};
    Vec4 previousPivot{};
    Vec4 planarMotion{};
    Vec4 cameraToPivot[2]{};
    Vec4 planarMotionDir{};
    Vec4 followedForward{};
    Vec4 collisionOffset{};
    Vec4 pivot{};
    Vec4 probeSetUp[3]{};
    Vec4 cameraPosition{};
    float pivotSpeed = 0.0f;
    float stiffnessCopy = 0.0f;
    float zoomCopy = 0.0f;
    float cameraDistance = 0.0f;
    float zoomTarget = 0.0f;
    float liftLevel = 0.0f;
    uint8_t isMoving = 0;
    uint8_t turned = 0;
    uint8_t stateFlag = 0;
    uint8_t flagTest = 0;

    // ---- probes ----
    uint32_t probeCount = 0;
    int32_t groupStart[4] = {0, 1, 11, 31};
    ShapeQuery probeQuery{};
    ShapeQuery offsetQuery{};
    CameraProbe probes[kProbeCapacity];
    // The collision offset's two probes while their batch is in flight (the batch holds them).
    CameraProbe offsetPair[2];
    uint8_t sideBlockedA = 0;
    uint8_t sideBlockedB = 0;

    // ---- frame context and settings ----
    CameraFrameContext frameContext{};
    FollowCameraSettings settings{};
    float fieldOfView = 75.0f;
    float deviceTuning[10] = {};  // slots 1 to 9 used

    // ---- boom ----
    float boomParam = 0.0f;
    float boomParamMin = 0.0f;
    float boomParamMax = 0.0f;
    float zoom = 0.0f;
    BoomCurve boomCurve{};
    Vec4 viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 orbitCentre{};
    Vec4 lastClearPoint{};
    Vec4 pivotAtLastChoice{};
    Vec4 targetPosition{};
    Vec4 smoothedPosition{};
    Vec4 positionVelocity{};
    float positionStiffness = 0.0f;
    float positionStiffnessVelocity = 0.0f;
    uint8_t snapRequested = 0;
    int32_t boomSide = 0;
    float boomBias = 0.0f;
    uint8_t placed = 0;
    Vec4 pivotOffset{};
    Vec4 namedPoint{};
    Vec4 anchorPoint{};
    Vec4 yawGoalPoint{};
    Vec4 placementPoint{};
    Vec4 keptEntityPosition{};
    Vec4 keptEntityForward{};

    // ---- up axis ----
    Vec4 upVector{0.0f, 1.0f, 0.0f, 0.0f};
    Vec4 upVelocity{};
    uint8_t upsideDown = 0;

    // ---- height and turning ----
    float heightOffset = 0.0f;
    float heightOffsetVelocity = 0.0f;
    float turnRate = 0.0f;
    float turnRateVelocity = 0.0f;
    uint8_t turnOverride = 0;
    Vec4 turnOverrideDirection{};
    GameTime markedInputTime = 0;
    GameTime stickInputTime = 0;
    GameTime lastLookInputTime = 0;
    GameTime inputStartTime = 0;
    GameTime inputHoldTime = 0;
    GameTime turnedTime = 0;
    GameTime animationTime = 0;
    float turnSpeedMeasured = 0.0f;
    uint8_t lookRequestPending = 0;
    uint8_t lookRequestMode = 0;
    Vec4 lookRequestPoint{};
    uint8_t reaimRequest = 0;
    uint8_t lookLock = 0;

    // ---- look input and evaluation ----
    float zoomSpring = 0.0f;
    float zoomVelocity = 0.0f;
    float inputResponse = 0.0f;
    float inputResponseVelocity = 0.0f;
    float turnSpeedCurrent = 0.0f;
    float yawRate = 0.0f;
    uint8_t hadInput = 0;
    float holdRamp = 0.0f;
    Vec4 evaluatedPosition{};
    CameraEffectState effectState{};
    uint8_t startFlag = 0;

    // ---- collision offset ----
    float offsetScaleSide = 0.0f;
    float offsetScaleUp = 0.0f;
    float offsetScaleSideVelocity = 0.0f;
    float offsetScaleUpVelocity = 0.0f;
    Vec4 collisionOffsetVelocity{};

    // ---- probe radius ----
    float probeRadius = 0.0f;
    float probeRadiusVelocity = 0.0f;

    // ---- platform carry ----
    Transform referenceTransform{};

    // ---- construction flags ----
    float blendValues[2] = {1.0f, 1.0f};
    uint8_t activateTested = 0;
    uint8_t restartKeepsDirection = 1;
};

// Game-wide switches the follow camera reads.
namespace FollowCameraGlobals {
// The game's mode flag (the filter mask and the profile choice read it).
extern uint8_t modeFlag;
// Script-set up-axis blend weight and stiffness, and the platform-rotation value.
extern float upBlendWeight;
extern float upStiffness;
extern float platformRotation;
// Developer switches: collision offset without its spring, without probes, world up, hold.
extern uint8_t offsetWithoutSpring;
extern uint8_t offsetWithoutProbes;
extern uint8_t worldUpOnly;
extern uint8_t holdBoomGoal;
// Developer overrides of the look input: a stick pair that replaces the camera stick while
// either value is non-zero, the slow input response at any stick, and a log line of each
// evaluation (level 4).
extern float stickOverride[2];
extern uint8_t slowInputResponse;
extern uint8_t logEvaluation;
void Reset();
}  // namespace FollowCameraGlobals

// The threats a camera looks for near its character: 64-byte entries of a position, a team
// byte and a state byte.
struct CameraThreatEntry {
    Vec4 position;
    uint8_t team;
    uint8_t state;
    uint8_t spare[46];
};
static_assert(sizeof(CameraThreatEntry) == 64);
void SetCameraThreatList(const CameraThreatEntry* entries, int32_t count);

// Checks x, y and z finite; a failure runs the assertion chain naming the line.
bool CheckCameraFinite(const Vec4& v, int32_t line, const char* what);
