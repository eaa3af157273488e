/*
 * Places a camera on a boom around a followed character. Start picks the entity, the profile and
 * the boom parameter; each Update then refreshes the up axis, carries the stored points with the
 * ground, reads the pivot, applies look input, and derives the eye and the shifted look point
 * before probing the scene. The view direction points from the pivot out to the camera and is kept
 * level against the up axis. Most helpers read fields set earlier in the same frame, so the order
 * of steps in Update matters.
 */
#include "camera/follow/follow_camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "camera/character_reads.h"
#include "camera/follow/camera_math.h"
#include "camera/follow/follow_camera_tuning.h"
#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "character/class/character_component_table.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_state.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

using namespace CameraMath;
using namespace FollowCameraTuning;

namespace FollowCameraGlobals {
// Picks the profile SelectProfile answers when there is no character: kModeNoCharacter when set,
// kDefault when zero.
uint8_t modeFlag = 0;
// The share of the support's tilt that the up axis takes: 0 keeps the world up, 1 follows the
// support fully.
float upBlendWeight = 1.0f;
// The spring rate of the up axis; at 0 the axis jumps to its target without smoothing.
float upStiffness = 0.0f;
// A switch rather than an angle: above kPlatformRotationThreshold, CarryWithPlatform turns the
// view direction with the ground, otherwise it just shifts the eye.
float platformRotation = 0.0f;
uint8_t offsetWithoutSpring = 0;
uint8_t offsetWithoutProbes = 0;
uint8_t worldUpOnly = 0;
uint8_t holdBoomGoal = 0;
float stickOverride[2] = {};
uint8_t slowInputResponse = 0;
uint8_t logEvaluation = 0;

void Reset() {
    // These values repeat the initialisers above, so a changed default has to be changed in both
    // places. The blend weight is the one that does not go back to zero.
    modeFlag = 0;
    upBlendWeight = 1.0f;
    upStiffness = 0.0f;
    platformRotation = 0.0f;
    offsetWithoutSpring = 0;
    offsetWithoutProbes = 0;
    worldUpOnly = 0;
    holdBoomGoal = 0;
    stickOverride[0] = stickOverride[1] = 0.0f;
    slowInputResponse = 0;
    logEvaluation = 0;
    FollowCameraSettingsPage::Reset();
}
}  // namespace FollowCameraGlobals

namespace {

// Borrowed from the caller of SetCameraThreatList, not copied: the array must outlive its use by
// HasNearbyHostile or be replaced first.
const CameraThreatEntry* g_threats = nullptr;
int32_t g_threatCount = 0;

// Steps the boom parameter from `start` towards a zero of `value(t, first)`, shrinking the step
// by kSearchStart each time; `first` says whether this is the value at the start.
constexpr int32_t kSearchLogLevel = 4;

// With `logSteps` each step that moves writes g and t at kSearchLogLevel.
template <typename Value>
float SearchBoomParameter(float start, Value value, bool logSteps = false) {
    float t = start;
    float step = 1.0f;
    float g = value(t, true);
    for (int32_t i = 0; i < kSearchIterations; ++i) {
        // The value at the start is tested before any step, so a start that is already good enough
        // comes back unchanged.
        if (std::fabs(g) < kSearchTolerance) break;
        if (logSteps) {
            Log::Begin(kSearchLogLevel);
            Log::Printf("boom search: g %.4f at t %.4f", static_cast<double>(g), static_cast<double>(t));
        }
        // A negative value moves t up and any other moves it down, so `value` has to grow with t
        // around the zero for the search to close in on it.
        t = g < 0.0f ? t + step : t - step;
        // After a step t lies in [0, 1): the clamp holds it to the curve and fmod turns an exact 1
        // into 0.
        t = std::fmod(std::clamp(t, 0.0f, 1.0f), 1.0f);
        step *= kSearchStart;
        g = value(t, false);
    }
    return t;
}
}  // namespace

void SetCameraThreatList(const CameraThreatEntry* entries, int32_t count) {
    g_threats = entries;
    // A null array forces the count to zero, so the threat loop does not read through the pointer
    // whatever count was passed.
    g_threatCount = entries != nullptr ? count : 0;
}

bool CheckCameraFinite(const Vec4& v, int32_t line, const char* what) {
    // Finite vectors leave here at once, so the message is formatted just for a failure. The
    // number callers pass is a label that tells apart several checks of the same field.
    if (IsFinite3(v)) return true;
    char message[96];
    std::snprintf(message, sizeof message, "camera line %d: (%g, %g, %g)", line, static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    AssertFail(what, message);
}

Vec4* SmoothCritical(Vec4* velocity, Vec4* out, const Vec4& current, const Vec4& target, float dt,
                     float omega) {
    // A negative rate means no smoothing: the target is taken at once and the velocity is left as
    // it was.
    if (omega < 0.0f) {
        *out = target;
        return out;
    }
    // This is the exact solution of a critically damped spring over dt, so it stays stable for
    // long frames. With offset 1, velocity 0, omega 2 and dt 0.5, e is 0.368 and t is 1: the new
    // offset is 2 * 0.368 = 0.736 and the new velocity -0.736. An omega of 0 applies no pull and
    // just moves by velocity * dt.
    const float e = std::exp(-omega * dt);
    // The offset is taken before `out` is written, which lets callers pass the same vector as
    // `current` and `out`, as Update does with collisionOffset.
    const Vec4 x = current - target;
    const Vec4 t = (*velocity + x * omega) * dt;
    *velocity = (*velocity - t * omega) * e;
    *out = target + (x + t) * e;
    return out;
}

// ---- clock ----

namespace FollowCameraClock {

// Times are fixed point with 32 fraction bits, so one second is 4294967296 ticks. Without a frame
// state the time is 0.
GameTime Now() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->time : 0;
}

// Converts the tick step to seconds; the springs run on this. It is 0 without a frame state, and a
// zero dt leaves SmoothCritical's position and velocity unchanged.
float FrameSeconds() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? static_cast<float>(clock->timeStep) * kSecondsPerTick : 0.0f;
}

// Read from a different field than FrameSeconds, so the two need not be equal. Movement thresholds
// and the turn step use this one.
float FrameDelta() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->frameStepSeconds : 0.0f;
}

}  // namespace FollowCameraClock

// ---- construction and registration ----

FollowCamera::FollowCamera() {
    // Both shape queries initialised in this constructor are destroyed in the destructor; a
    // further query has to be added to both.
    ShapeQuery::Init(&probeQuery);
    CameraFrameContext::Init(&frameContext);
    for (CameraProbe& probe : probes) {
        probe = CameraProbe{};
        CameraProbe::InitResult(&probe);
    }
    for (CameraProbe& probe : offsetPair) {
        probe = CameraProbe{};
        CameraProbe::InitResult(&probe);
    }
    FollowCameraSettings::InitDefault(&settings);
    ShapeQuery::Init(&offsetQuery);
    Transform::InitIdentity(&referenceTransform);
}

FollowCamera::~FollowCamera() {
    ShapeQuery::Destroy(&offsetQuery);
    ShapeQuery::Destroy(&probeQuery);
}

void FollowCamera::operator delete(void* block) {
    // Size and alignment repeat those of the allocation in Create and must change together with
    // them. A camera built in a caller's own place did not come from that allocation and must not
    // end up here.
    MemFreeAligned(block, sizeof(FollowCamera), 32);
}

FollowCamera* FollowCamera::Create(void* place) {
    void* block = place;
    // A null place means the camera allocates its own block; a failed allocation is answered with
    // null.
    if (block == nullptr) {
        block = MemAllocAligned(sizeof(FollowCamera), 32);
        if (block == nullptr) return nullptr;
    }
    // The clearing has to come before construction, since afterwards it would wipe what the
    // constructor set up.
    std::memset(block, 0, sizeof(FollowCamera));
    return ::new (block) FollowCamera();
}

void* FollowCamera::CreateFromRegistry(void* /*argument*/, void* place) {
    return Create(place);
}

ClassDescriptor* FollowCamera::Descriptor() {
    return FiledDescriptor<FollowCamera, EngineCamera>(
        {kTypeHash, kParentTypeHash, CreateFromRegistry, kRegistrationFlags});
}

// Its initialiser calls Descriptor during static initialisation, so the class is filed without an
// explicit call from elsewhere.
static const ClassDescriptor* const kFollowCameraDescriptor = FollowCamera::Descriptor();

// ---- the followed character ----

Character* FollowCamera::GetFollowedCharacter() {
    Character* c = CastToCharacter(GetViewCharacter(viewIndex));
    WorldEntity* followed = followedEntity.Resolve();
    // With no resolvable followed entity the view's own character stands in. A followed entity
    // that is not the view's character gives null, so callers must handle null even while the
    // camera is following something.
    if (followed == nullptr) return c;
    return followed == EntityOf(c) ? c : nullptr;
}

bool FollowCamera::TestCharacterState() {
    Character* c = GetFollowedCharacter();
    if (c == nullptr) return false;
    // The character's own flag wins over everything below; a nearby hostile then answers false,
    // and the engine's view mode decides what is left.
    if (CameraStateFlagOf(c)) return true;
    if (HasNearbyHostile()) return false;
    return GetEngineViewMode() != 1;
}

bool FollowCamera::HasNearbyHostile() {
    Character* c = GetFollowedCharacter();
    WorldEntity* followed = followedEntity.Resolve();
    if (c == nullptr || followed == nullptr) return false;
    // Without a motion component there is no velocity to read: no character counts as slow.
    const CharacterComponentTable* table = ComponentTableOf(c);
    if (table == nullptr || CharacterComponentTable::GetSlot0(table) == nullptr) return false;
    Vec4 velocity{};
    EntityOf(c)->GetMotion(&velocity);
    // Height is dropped from the velocity, so falling or jumping straight up counts as standing
    // still.
    const Vec4 planarVelocity{velocity.x, 0.0f, velocity.z, 0.0f};
    const float speed = Length(planarVelocity);
    const Vec4 at = followed->transform.position;
    for (int32_t i = 0; i < g_threatCount; ++i) {
        const CameraThreatEntry& entry = g_threats[i];
        // Bit 2 of the state must be set and bit 1 clear: states 4 and 5 pass, 6 and 7 are
        // skipped, as is an entry whose team fails the relation test.
        if ((entry.state & 6) != 4 || !TeamRelations::Test(followed->team, entry.team)) continue;
        const Vec4 offset = entry.position - at;
        if (std::fabs(offset.y) > kThreatHeightTolerance) continue;
        const Vec4 planar{offset.x, 0.0f, offset.z, 0.0f};
        if (Length(planar) > kThreatRadius) continue;
        // A slow character is threatened from any side. Leaving here also keeps a zero speed out
        // of the division below, as long as kThreatSlowSpeed is above zero.
        if (speed < kThreatSlowSpeed) return true;
        // `planar` is not normalised, so this is the distance ahead along the movement and not a
        // cosine. For a character moving along +z, an entry at offset (3, 0, 4) counts as 4 ahead.
        if (Dot3(planar, planarVelocity * (1.0f / speed)) > kThreatFront) return true;
    }
    return false;
}

uint64_t* FollowCamera::SelectProfile(uint64_t* out) {
    Character* c = CastToCharacter(GetViewCharacter(viewIndex));
    WorldEntity* followed = followedEntity.Resolve();
    // Unlike GetFollowedCharacter this keeps one path for both misses: no character and a followed
    // entity that is someone else end in the same no-character profiles.
    if (followed != nullptr && followed != EntityOf(c)) c = nullptr;
    if (c == nullptr) {
        *out = FollowCameraGlobals::modeFlag != 0 ? FollowCameraProfiles::kModeNoCharacter
                                                  : FollowCameraProfiles::kDefault;
        return out;
    }
    const int32_t m = GetEngineViewMode();
    const bool s = stateFlag != 0;
    // The first match wins, so the order is the priority. The tagged profile needs the tag
    // together with either a requested snap or an attached character. At the very end kViewModeOne
    // is chosen for view mode 1 with the state flag clear, and kDefault otherwise.
    if (PassesCameraEngineTest(c)) {
        *out = FollowCameraProfiles::kDefault;
    } else if (const uint64_t key = ModuleCameraProfileOf(c); key != 0) {
        *out = key;
    } else if (IsCharacterMounted(c)) {
        // The view direction points toward the camera, so a positive dot product means the camera
        // stands on the side the mount faces.
        const Vec4 forward = Rotate(EntityOf(c)->transform.rotation, kWorldForward);
        *out = Dot3(forward, viewDirection) > 0.0f ? FollowCameraProfiles::kMountedAlong
                                                   : FollowCameraProfiles::kMountedAgainst;
    } else if (GetViewTest(viewIndex)) {
        if (IsCharacterLocomotionActive(c, 0)) {
            *out = FollowCameraProfiles::kViewTest;
        } else {
            *out = IsCharacterLocomotionActive(c, 1) ? FollowCameraProfiles::kSecondLocomotion
                                                     : FollowCameraProfiles::kModeNoCharacter;
        }
    } else if (!((snapRequested == 0 && !IsCharacterAttachedTo(c, 0)) || !HasTag(EntityOf(c), kProfileTag))) {
        *out = FollowCameraProfiles::kTagged;
    } else if (IsCharacterLocomotionActive(c, 0)) {
        *out = FollowCameraProfiles::kViewTest;
    } else if (s && !PassesCharacterActionTest(c)) {
        *out = FollowCameraProfiles::kStateAction;
    } else if (IsCharacterLocomotionActive(c, 1)) {
        *out = FollowCameraProfiles::kSecondLocomotion;
    } else {
        *out = (m != 1 || s) ? FollowCameraProfiles::kDefault : FollowCameraProfiles::kViewModeOne;
    }
    return out;
}

bool FollowCamera::MatchesRequest(const CameraRequest* request, uint64_t /*a*/, uint64_t /*b*/) {
    if (!EngineCamera::IsSameView(this, viewIndex)) return false;
    uint64_t key = request->name;
    // A request without a name stands for whichever profile would be selected right now, so it
    // stops matching once the character's situation calls for another profile than the one stored
    // at Start.
    if (key == 0) SelectProfile(&key);
    return key == viewKey && request->requestFlags == id;
}

void FollowCamera::HandleMessage(uint64_t messageId, const Vec4* values, int32_t valueCount) {
    if (messageId == kHintMessage)
        OrientationHint(valueCount > 0 && values != nullptr ? values[0] : kWorldForward);
    // The base class gets every message, including the hint handled above.
    EngineCamera::HandleMessage(messageId, values, valueCount);
}

int32_t FollowCamera::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    // The curve is told of the move as well as the base class, but the answer is the base class's
    // alone.
    BoomCurve::Relocate(&boomCurve, delta, oldBegin, oldEnd);
    return EngineCamera::Relocate(delta, oldBegin, oldEnd);
}

// ---- activation and placement ----

CameraActivation* FollowCamera::Activate(CameraActivation* result, const CameraStartParams* params) {
    EngineCamera::Activate(result, params);
    // The boom parameter of -1 makes Start search for one, and the key 0 makes it select the
    // profile itself. The base class is activated first.
    Start(params->target.Resolve(), 0, params->startViewValid != 0 ? &params->startView : nullptr, -1.0f,
          true, 0);
    return result;
}

void FollowCamera::Start(WorldEntity* entity, uint64_t /*ignored*/, const Transform* /*startView*/,
                         float boomParameter, bool /*keepDirection*/, uint64_t key) {
    zoom = 1.0f;
    hadInput = 0;
    // Without an entity just the zoom and the input mark are reset; the previous target, profile
    // and boom stay.
    if (entity == nullptr) return;

    // Must be set before the profile and the boom parameter are worked out below, because both
    // resolve this handle.
    followedEntity = entity->GetHandle();
    flags |= kStartedFlag;
    boomSide = 1;
    boomBias = 1000.0f;
    inputResponse = 1.0f;
    inputResponseVelocity = 0.0f;
    zoomSpring = 1.0f;
    zoomVelocity = 0.0f;
    holdRamp = 0.0f;
    turnSpeedCurrent = settings.turnSpeedMin;
    offsetScaleSide = offsetScaleUp = 1.0f;
    offsetScaleSideVelocity = offsetScaleUpVelocity = 0.0f;
    viewKey = key;
    if (key == 0) SelectProfile(&viewKey);
    // A parameter of zero or more is taken as given, which is how Restart keeps the current boom;
    // a negative one starts the search.
    boomParam = boomParameter >= 0.0f ? boomParameter : FindBoomParameter(viewDirection);
}

void FollowCamera::Restart(WorldEntity* entity, const Transform* startView) {
    Start(entity, 0, startView, boomParam, restartKeepsDirection != 0, 0);
}

void FollowCamera::PlaceThrough(const Vec4& point) {
    // Replaces just the boom parameter; the eye follows when Update next evaluates the boom.
    boomParam = FindBoomParameterWithOffset(point, 0.0f);
}

// ---- trivial and replaceable operations ----

void FollowCamera::OrientationHint(const Vec4& /*direction*/) {}

float FollowCamera::LiftScale(Vec4* /*out*/, const Vec4& /*point*/) {
    // The full scale, with `out` left unwritten. ComputeLiftOffset squares this value, and 1 makes
    // that factor drop out.
    return 1.0f;
}

bool FollowCamera::CollisionTest(float /*radius*/) {
    return true;
}

float FollowCamera::SideScale(float, float, float) {
    return kSideScale;
}

Vec4 FollowCamera::FilterPlanarMotion(const Vec4& direction, float /*speed*/) {
    return direction;
}

bool FollowCamera::IsActiveCamera() {
    return followedEntity.Resolve() != nullptr;
}

Vec4* FollowCamera::GetUpVector(Vec4* out) const {
    *out = upVector;
    return out;
}

Vec4* FollowCamera::GetLookPoint(Vec4* out) {
    return GetPivot(out);
}

// ---- the frame ----

void FollowCamera::Update(const CameraFrameContext* context) {
    CameraFrameContext::Assign(&frameContext, context);
    WorldEntity* followed = followedEntity.Resolve();
    // Once the entity is gone the frame ends here, so the last computed positions stay as they
    // are.
    if (followed == nullptr) return;

    // Comes first because the pivot, boom and lift steps all measure against this axis.
    UpdateUpVector(false);
    UpdateProbeRadius();

    Character* c = GetFollowedCharacter();
    stateFlag = 0;
    if (c != nullptr) {
        stateFlag = CameraStateFlagOf(c) ? 1 : 0;
        // Stored points are moved with the ground before look input is applied, so the input turns
        // a view direction that has already been carried.
        CarryWithPlatform(c);
    }

    flagTest = TestCharacterState() ? 1 : 0;
    viewDirectionOut = viewDirection;
    ApplySettings();
    SelectDeviceTuning();

    Vec4 up{};
    GetUpVector(&up);
    GetPivot(&pivot);
    // Old minus new, so it points against the movement: a pivot going from z 0 to z 1 gives (0, 0,
    // -1). The view direction also points away from the pivot toward the camera, so this is the
    // side behind a moving character.
    pivotDelta = previousPivot - pivot;
    // Stored before the collision offset is added to the pivot further down, so a changing offset
    // is not mistaken for movement.
    previousPivot = pivot;
    planarMotion = RemoveAlong(Direction(pivotDelta), up);

    CheckCameraFinite(orbitCentre, 2826, "orbitCentre finite");
    GetAnchorPoint(&orbitCentre);
    CheckCameraFinite(orbitCentre, 2828, "orbitCentre finite");

    // A length per frame and not per second, and it has to be read before the vector is
    // normalised. The thresholds below are multiplied by the frame time to match: 0.1 in a frame
    // of 1/60 s equals a speed of 6.
    pivotSpeed = Length(planarMotion);
    planarMotion = Unit(planarMotion, kWorldForward);
    planarMotion = FilterPlanarMotion(planarMotion, pivotSpeed);

    const float frameDelta = FollowCameraClock::FrameDelta();
    const float frameSeconds = FollowCameraClock::FrameSeconds();
    isMoving = pivotSpeed > frameDelta * kMovingSpeed ? 1 : 0;

    const Vec4 pivotCopy = pivot;
    turned = ApplyLookInput(&viewDirection, &frameContext.input, pivotCopy, isMoving != 0, planarMotion,
                            frameContext.overrideValue, &frameContext)
                 ? 1
                 : 0;
    // Look input may have tilted the direction; the boom needs it level and of unit length, or its
    // distance and height would mix.
    viewDirection = Unit(RemoveAlong(viewDirection, up), kWorldForward);

    Vec4 goal{};
    ComputeCollisionOffset(&goal, viewDirection, boomParam, FollowCameraGlobals::offsetWithoutProbes == 0);
    SmoothCritical(&collisionOffsetVelocity, &collisionOffset, collisionOffset, goal, frameSeconds,
                   kOffsetOmega);
    // The spring has still run, so its velocity goes on even though the position is replaced by
    // the goal.
    if (FollowCameraGlobals::offsetWithoutSpring != 0) collisionOffset = goal;
    CheckCameraFinite(collisionOffset, 2843, "collisionOffset finite");

    const GameTime now = FollowCameraClock::Now();
    if (std::fabs(Input::GetCameraStickMagnitude(&frameContext.input, viewIndex)) > kInputThreshold) {
        stickInputTime = now;
    }
    // The constant is 120 seconds in clock ticks (0x78 whole seconds). With input at 10 s the
    // measured speed is held at zero until 130 s.
    if (now - stickInputTime < static_cast<GameTime>(0x7800000000)) turnSpeedMeasured = 0.0f;

    // Built from the pivot before the offset is added and with a zoom of 1, so the collision
    // offset moves the look point and not the eye.
    BoomPosition(&targetPosition, pivot, viewDirection, boomParam, 1.0f);
    cameraPosition = targetPosition;
    pivot = pivot + collisionOffset;

    stiffnessCopy = settings.positionStiffnessGoal;
    zoomCopy = zoom;

    cameraToPivot[0] = Direction(pivot - targetPosition);
    cameraToPivot[1] = RemoveAlong(cameraToPivot[0], up);
    // The level distance only; the height between eye and pivot stays in the first cameraToPivot
    // vector, where GetDistanceFactor reads it.
    cameraDistance = Length(cameraToPivot[1]);

    // A zero vector tells the probes there is no movement to look along, either because the state
    // test failed or the pivot moves slower than 2 per second.
    planarMotionDir = (flagTest != 0 && pivotSpeed >= 2.0f * frameDelta) ? planarMotion : Vec4{};
    liftLevel = UpdateHeightOffset();
    followedForward = Rotate(followed->transform.rotation, kWorldForward);

    // Runs last because it takes the shifted pivot, the new eye position and the movement flags
    // worked out above.
    ProbeScene(&frameContext.input, pivot, viewDirection, targetPosition, turned != 0, isMoving != 0,
               &frameContext, &zoomTarget, planarMotionDir);
}

// ---- smoothing ----

Vec4* FollowCamera::SmoothPosition(Vec4* out) {
    const float dt = FollowCameraClock::FrameSeconds();
    float b = settings.positionStiffnessGoal;
    if (FollowCameraSettings::StiffnessByDistance(&settings)) {
        // Distance is taken from the eye goal to the orbit centre. The two ranges share
        // kStiffnessMiddle at the near distance, so the stiffness has no jump where they meet.
        const float d = Length(targetPosition - orbitCentre);
        b = d > kStiffnessNearDistance
                ? RemapClamped(kStiffnessNearDistance, kStiffnessFarDistance, kStiffnessMiddle,
                               settings.positionStiffnessGoal, d)
                : RemapClamped(1.0f, kStiffnessNearDistance, kStiffnessClose, kStiffnessMiddle, d);
    }
    positionStiffness =
        SpringDamperStep(&positionStiffnessVelocity, &positionStiffness, &b, dt, kOffsetOmega);
    // A rising goal is approached through the spring, but a falling one applies at once. Clearing
    // the velocity stops the spring from carrying on with the old rate.
    if (positionStiffness > b) {
        positionStiffness = b;
        positionStiffnessVelocity = 0.0f;
    }
    // Comes after the cap on purpose of order: a requested snap may exceed the configured goal.
    // The position still goes through the spring step below.
    if (snapRequested != 0) {
        positionStiffness = 550.0f;
        positionStiffnessVelocity = 0.0f;
    }
    CheckCameraFinite(smoothedPosition, 1586, "smoothedPosition finite");
    const float k = positionStiffness;
    // The spring works on the offset from the goal, so the position has to be made relative first.
    const Vec4 x = Direction(smoothedPosition - targetPosition);
    smoothedPosition = CubicSpringStep(&positionVelocity, x, targetPosition, k, dt);
    CheckCameraFinite(smoothedPosition, 1589, "smoothedPosition finite");
    *out = smoothedPosition;
    return out;
}

// ---- boom geometry ----

Vec4* FollowCamera::BoomPosition(Vec4* out, const Vec4& base, const Vec4& direction, float t,
                                 float zoomValue) {
    float distance = 0.0f;
    float height = 0.0f;
    // The curve gives a distance along the view direction and a height along the up axis. Zoom
    // scales the distance alone: distance 4, height 2 and zoom 0.5 put the eye 2 out and 2 up.
    BoomCurve::Evaluate(&boomCurve, t, &distance, &height);
    Vec4 up{};
    GetUpVector(&up);
    *out = base + up * height + Direction(direction) * (distance * zoomValue);
    return out;
}

Vec4* FollowCamera::BoomDirectionAt(Vec4* out, float t) {
    // The curve's direction at t in the plane of the view direction and the up axis.
    const float a = std::clamp(t - kBoomDirectionSpan, 0.0f, 1.0f);
    // The slope comes from a point on either side of t. At an end of the curve the clamp leaves a
    // one-sided slope, and if both points coincide the up axis is the answer.
    const float b = std::clamp(t + kBoomDirectionSpan, 0.0f, 1.0f);
    Vec4 up{};
    GetUpVector(&up);
    float d0 = 0.0f, h0 = 0.0f, d1 = 0.0f, h1 = 0.0f;
    BoomCurve::Evaluate(&boomCurve, a, &d0, &h0);
    BoomCurve::Evaluate(&boomCurve, b, &d1, &h1);
    *out = Unit(Direction(viewDirection) * (d1 - d0) + up * (h1 - h0), up);
    return out;
}

Vec4* FollowCamera::GetNamedPoint(Vec4* out) {
    // Reading the point also refreshes the namedPoint field. When the entity no longer resolves,
    // the last stored point is returned, so the camera keeps its place.
    WorldEntity* followed = followedEntity.Resolve();
    if (followed == nullptr) {
        *out = namedPoint;
        return out;
    }
    // A character without the named point is followed at its position.
    namedPoint = followed->transform.position;
    if (Character* c = CastToCharacter(followed); c != nullptr)
        CharacterNamedPointOf(c, kPivotPointName, &namedPoint);
    *out = namedPoint;
    return out;
}

Vec4* FollowCamera::GetAnchorPoint(Vec4* out) {
    GetNamedPoint(out);
    // The anchor is the named point less the pivot offset, and GetPivot adds the offset back. With
    // the point at height 2 and an offset of 0.5, the anchor is at 1.5 and the pivot at 2 again.
    // The anchorPoint field is updated on the way.
    anchorPoint = *out - pivotOffset;
    *out = anchorPoint;
    return out;
}

Vec4* FollowCamera::GetPivot(Vec4* out) {
    // This is the pivot without the collision offset, so after Update it can differ from the pivot
    // field.
    GetAnchorPoint(out);
    *out = *out + pivotOffset;
    return out;
}

float FollowCamera::FindBoomParameter(const Vec4& wanted) {
    Vec4 p{};
    GetPivot(&p);
    const auto value = [&](float t, float curveT) {
        Vec4 position{};
        Vec4 boomDirection{};
        BoomPosition(&position, p, viewDirection, t, zoom);
        BoomDirectionAt(&boomDirection, t);
        const Vec4 c = BoomCurve::PointAt(&boomCurve, p, viewDirection, curveT, boomDirection);
        // Zero when the direction from the boom position to the curve point has the same part
        // along the boom as the wanted direction. Differences to the side do not count.
        return Dot3(wanted - Unit(c - position, kWorldForward), boomDirection);
    };
    // On the first evaluation the curve point is taken at the current boomParam, and from then on
    // at the t being tried.
    return SearchBoomParameter(kSearchStart,
                               [&](float t, bool first) { return value(t, first ? boomParam : t); });
}

float FollowCamera::FindBoomParameterWithOffset(const Vec4& wanted, float offset) {
    Vec4 p{};
    GetPivot(&p);
    const float v = SideScale(0.0f, 0.0f, 0.0f);
    const auto value = [&](float t, bool first) {
        Vec4 position{};
        BoomPosition(&position, p, viewDirection, t, zoom);
        Vec4 lift{};
        ComputeCollisionOffset(&lift, viewDirection, t, false);
        const Vec4 a = p + lift;
        // The side shift is full at lookOffsetDistance or beyond and shrinks to nothing as the eye
        // reaches the lifted pivot.
        const float r = RemapClamped(settings.lookOffsetDistance, 0.0f, 1.0f, 0.0f, Length(a - position));
        Vec4 boomDirection{};
        BoomDirectionAt(&boomDirection, t);
        const Vec4 sideFrom = first ? boomDirection : kWorldUp;
        const Vec4 s = Unit(Cross(viewDirection, sideFrom), kSideAxis);
        // boomSide 0 puts the look point on the positive side of the axis, any other value on the
        // negative side.
        Vec4 q = boomSide == 0 ? a + s * (v * r) : a - s * (v * r);
        // The extra offset and the boom's own side axis shape the starting value alone; later
        // steps use the world up and no offset.
        if (first) {
            position = position + boomDirection * offset;
            q = q + boomDirection * offset;
        }
        // Zero when eye, look point and wanted point line up as seen along the boom direction.
        return Dot3(Unit(wanted - q, kWorldForward) - Unit(q - position, kWorldForward), boomDirection);
    };
    return SearchBoomParameter(boomParam, value, true);
}

Transform* FollowCamera::ComputeLookRotation(Transform* out, const Vec4& eye, const Vec4& look) {
    out->position = Vec4{eye.x, eye.y, eye.z, 1.0f};
    const Vec4 f = Direction(look - eye);
    Vec4 forward{};
    // Eye and look point can coincide, which leaves no direction to face; the forward of the last
    // view is used then so the camera does not flip.
    if (Dot3(f, f) > kNormaliseEpsilon) {
        forward = Unit(f, kWorldForward);
    } else {
        forward = Rotate(lastView.transform.rotation, kWorldForward);
    }
    Vec4 u{};
    GetUpVector(&u);
    Vec4 t{};
    BoomDirectionAt(&t, boomParam);
    // The axis pointing in toward the pivot, made square to the boom direction. It gives a side
    // axis that stays defined when the camera looks straight along the up axis.
    const Vec4 n = Unit(RemoveAlong(viewDirection * -1.0f, t), kWorldForward);
    const Vec4 s = Unit(Cross(n, t), kSideAxis);
    const Vec4 c = Unit(Cross(s, forward), u);
    // d says how far the camera's own up agrees with the up axis. At d 1 the up axis is used, at 0
    // or below the camera's own up. At 0.6 the weight is 0.4, so the part beside the axis shrinks
    // from 0.8 to 0.32 and the roll leans toward upright.
    const float d = Dot3(c, u);
    const float w = RemapClamped(0.0f, 1.0f, 1.0f, 0.0f, d);
    const Vec4 upReference = Unit(u * d + (c - u * d) * w, kWorldUp);
    // The full look rotation: the eye pitches toward the look point as well as turning.
    Quat::FromDirection(&out->rotation, forward, upReference, Quat::kLookAlong);
    return out;
}

CameraView* FollowCamera::GetView(CameraView* out) {
    Vec4 position{};
    Quat rotation{};
    if (followedEntity.Resolve() != nullptr) {
        Vec4 up{};
        GetUpVector(&up);
        position = targetPosition;
        // The view direction is negated because it points from the pivot to the camera. This view
        // turns about the up axis only; ComputeLookRotation gives the pitched one.
        Quat::FromDirection(&rotation, viewDirection * -1.0f, up, Quat::kAboutUp);
    }
    const bool finite = IsFinite3(position) && std::isfinite(rotation.x) && std::isfinite(rotation.y) &&
                        std::isfinite(rotation.z) && std::isfinite(rotation.w);
    // The check takes a single vector, while the bad value may be in the rotation, so a vector of
    // NANs is passed to make it fail for either.
    if (!finite) CheckCameraFinite(Vec4{NAN, NAN, NAN, 0.0f}, 502, "view finite");
    return CameraView::FromTransform(out, position, rotation);
}

void FollowCamera::ComputeYawGoal(const Vec4& point) {
    Vec4 p{};
    GetPivot(&p);
    Vec4 up{};
    GetUpVector(&up);
    // Levelled against the camera's up axis, so the rotation below carries just the heading. The
    // stored result is the offset from the pivot after that rotation.
    const Vec4 v = Unit(RemoveAlong(viewDirection, up), kWorldForward);
    Quat r{};
    Quat::FromDirection(&r, v, kWorldUp, Quat::kAboutUp);
    yawGoalPoint = Rotate(r, Direction(point - p));
}

float FollowCamera::GetDistanceFactor() {
    Vec4 up{};
    GetUpVector(&up);
    // Uses the height difference between eye and pivot, whichever of them is higher, as left by
    // the last Update.
    return RemapClamped(kDistanceNear, kDistanceFar, 1.0f, 0.0f, std::fabs(Dot3(cameraToPivot[0], up)));
}

Vec4* FollowCamera::ComputeLiftOffset(Vec4* out, const Vec4& p) {
    const float scale = LiftScale(out, p);
    Vec4 a{};
    GetAnchorPoint(&a);
    Vec4 u{};
    GetUpVector(&u);
    const Vec4 fromAnchor = Direction(p - a);
    // Splits the point's offset from the anchor into a height along the up axis and a level rest,
    // which feed separate weights.
    const float h = Dot3(fromAnchor, u);
    const Vec4 planar = fromAnchor - u * h;
    const float r1 = RemapClamped(kLiftHeightLow, kLiftHeightHigh, 1.0f, 0.0f, h);
    const float toPivot = Length(pivot - p);
    const float r2 = RemapClamped(settings.lookOffsetDistance, settings.liftDistance, 0.0f, 1.0f, toPivot);
    const float r3 =
        RemapClamped(settings.lookOffsetDistance, settings.liftDistance, 0.0f, 1.0f, Length(planar));
    // How far the point lies below the lift level; both heights are measured from the world origin
    // along the same axis. A point at or above the level gets zero and so no lift.
    const float depth = std::max(0.0f, liftLevel - Dot3(p, u));
    const float boomLength = Length(pivot - cameraPosition);
    // A boom of zero length would divide by zero; the ratio 0 stands in.
    const float ratio = boomLength > 0.0f ? toPivot / boomLength : 0.0f;
    const float r4 = RemapClamped(kLiftRatioLow, kLiftRatioHigh, 0.0f, 1.0f, ratio);
    const auto shape = [](float x) { return (kSmoothstep - 2.0f * x) * x * x; };
    const float a2 = RemapClamped(0.0f, 1.0f, 0.0f, depth, shape(r2));
    const float b3 = RemapClamped(0.0f, 1.0f, 0.0f, depth, shape(r3));
    // At low height (r1 = 1) the scale has no effect, at full height it enters squared. The final
    // blend leans on the level distance near the anchor's height and on the pivot distance above
    // it: r1 0.25, a2 0.8 and b3 0.4 give 0.6 + 0.1 = 0.7, then times r4 and m.
    const float m = RemapClamped(1.0f, 0.0f, 1.0f, scale * scale, r1);
    *out = u * (r4 * m * ((1.0f - r1) * a2 + r1 * b3));
    return out;
}

// ---- up axis, carry, height, turning ----

void FollowCamera::UpdateUpVector(bool snap) {
    Character* c = CastToCharacter(followedEntity.Resolve());
    if (c == nullptr) {
        upVector = kWorldUp;
    } else {
        const Quat r = SupportRotationOf(c);
        float w = FollowCameraGlobals::upBlendWeight;
        float k = FollowCameraGlobals::upStiffness;
        // The tag overrides both global settings: the axis follows the support fully, but through
        // the spring.
        if (HasTag(EntityOf(c), kUpStiffnessTag)) {
            w = 1.0f;
            k = kTaggedUpStiffness;
        }
        const Quat q = Blend(Quat{}, r, w);
        const Vec4 target = Rotate(q, kWorldUp);
        if (k > 0.0f && !snap) {
            SmoothCritical(&upVelocity, &upVector, upVector, target, FollowCameraClock::FrameSeconds(), k);
            // The spring moves through straight lines, which shortens the vector, so it is brought
            // back to unit length; the target serves if it shrinks to nothing.
            upVector = Unit(upVector, target);
        } else {
            upVector = target;
        }
    }
    if (upsideDown != 0) upVector = upVector * -1.0f;
    // Comes last, so it wins over the support and the upside-down flip alike.
    if (FollowCameraGlobals::worldUpOnly != 0) upVector = kWorldUp;
    CheckCameraFinite(upVector, 232, "upVector finite");
}

void FollowCamera::CarryWithPlatform(Character* c) {
    Vec4 translation{};
    Quat rotation{};
    // An attached character gets no ground motion: the translation stays zero and the rotation
    // keeps its default.
    if (!IsCharacterAttachedTo(c, 0)) SupportMotionOf(c, &translation, &rotation);
    const Vec4 q = referenceTransform.position;
    const Quat p = referenceTransform.rotation;
    const Vec4 q2 = q + Direction(translation);
    const Quat p2 = Multiply(rotation, p);
    const Quat pInverse = Conjugate(p);
    const auto carry = [&](Vec4* x) {
        // Takes the point into the character's old frame and out through the moved one, which
        // amounts to turning it about the old position and then shifting it. About (10, 0, 0), a
        // shift of (1, 0, 0) without rotation takes (10, 2, -4) to (11, 2, -4); with a quarter
        // turn about y it lands at (7, 2, 0).
        const Vec4 local = Rotate(pInverse, Direction(*x - q));
        const Vec4 moved = q2 + Rotate(p2, local);
        *x = Vec4{moved.x, moved.y, moved.z, x->w};
    };
    if (FollowCameraGlobals::platformRotation > kPlatformRotationThreshold) {
        for (Vec4* x : {&targetPosition, &smoothedPosition, &lastClearPoint, &pivotAtLastChoice,
                        &keptEntityPosition, &namedPoint, &orbitCentre, &yawGoalPoint, &placementPoint}) {
            carry(x);
        }
        // Directions have no position, so they take the rotation alone.
        viewDirection = Rotate(rotation, viewDirection);
        keptEntityForward = Rotate(rotation, keptEntityForward);
        CheckCameraFinite(targetPosition, 2756, "targetPosition finite");
        CheckCameraFinite(smoothedPosition, 2758, "smoothedPosition finite");
        CheckCameraFinite(viewDirection, 2768, "viewDirection finite");
        CheckCameraFinite(orbitCentre, 2770, "orbitCentre finite");
    } else {
        // Kept before the loop moves the centre, since the shift below is the difference of the
        // two.
        const Vec4 oldCentre = orbitCentre;
        for (Vec4* x : {&pivotAtLastChoice, &keptEntityPosition, &namedPoint, &orbitCentre, &yawGoalPoint,
                        &placementPoint}) {
            carry(x);
        }
        const Vec4 shift = Direction(orbitCentre - oldCentre);
        // The eye positions move by the centre's shift without being turned, so the camera rides
        // along but keeps its heading on rotating ground.
        targetPosition = targetPosition + shift;
        smoothedPosition = smoothedPosition + shift;
        lastClearPoint = lastClearPoint + shift;
        CheckCameraFinite(orbitCentre, 2776, "orbitCentre finite");
        CheckCameraFinite(targetPosition, 2784, "targetPosition finite");
        CheckCameraFinite(smoothedPosition, 2786, "smoothedPosition finite");
        CheckCameraFinite(lastClearPoint, 2791, "lastClearPoint finite");
        CheckCameraFinite(pivotAtLastChoice, 2793, "pivotAtLastChoice finite");
    }
    // Stored after the carry, because the next frame's ground motion is applied relative to where
    // the character is now.
    Transform::GetWorld(&EntityOf(c)->transform, &referenceTransform);
}

float FollowCamera::GetHeightAboveCharacter() {
    Character* c = GetFollowedCharacter();
    if (c == nullptr) return kHeightConstant;
    // A negative component value is cut to zero, so it cannot pull the height below the scaled
    // base.
    return HeightValueOf(c) * kHeightConstant + std::max(0.0f, HeightComponentValueOf(c));
}

float FollowCamera::UpdateHeightOffset() {
    const float goal = GetHeightAboveCharacter();
    heightOffset = SpringDamperStep(&heightOffsetVelocity, &heightOffset, &goal,
                                    FollowCameraClock::FrameSeconds(), kHeightOmega);
    Vec4 a{};
    GetAnchorPoint(&a);
    Vec4 u{};
    GetUpVector(&u);
    // Returns a level along the up axis, measured from the world origin, and not a height above
    // the character. ComputeLiftOffset compares points with it directly.
    return Dot3(a, u) + heightOffset;
}

void FollowCamera::AutoTurn(bool enable, float strength, const CameraFrameContext* /*frame*/,
                            const Vec4& wanted, Vec4* view) {
    const float frameSeconds = FollowCameraClock::FrameSeconds();
    const float delay = turnOverride != 0 ? kOverrideDelay : settings.autoTurnDelay;
    // An override skips the settings, strength and state tests, but it still needs `enable` and
    // its own delay.
    const bool active =
        enable &&
        (turnOverride != 0 || (settings.noAutoTurn == 0 && strength > kStrengthThreshold && flagTest == 0));
    // Counts from the later of the two input times, so MarkInput postpones the automatic turn.
    const GameTime idle = FollowCameraClock::Now() - std::max(markedInputTime, inputStartTime);
    const float zero = 0.0f;
    // The delay is in seconds and the idle time in ticks: 1.5 s becomes 6442450944. While waiting,
    // the turn rate decays to zero and the view is not touched.
    if (!active || !(static_cast<double>(idle) > static_cast<double>(delay) * 4294967296.0)) {
        turnRate = SpringDamperStep(&turnRateVelocity, &turnRate, &zero, frameSeconds, kTurnDecayOmega);
        return;
    }
    const Vec4 g = turnOverride != 0 ? turnOverrideDirection : wanted;
    // A bare dot product gives the right angle only for unit vectors, so both the view and the
    // goal must be normalised.
    const float theta = ClampedAcos(Dot3(*view, g), -1.0f);
    // The side the goal lies on sets the sign of the rate. For a view along +z the axis is +x, so
    // a goal toward +x turns with a positive rate.
    const Vec4 axis = Unit(Cross(kWorldUp, *view), kWorldForward);
    if (theta <= kAngleEpsilon) return;
    const float a = theta * kRadiansToDegrees;
    float j = turnOverride != 0
                  ? kOverrideRate
                  : RemapClamped(deviceTuning[1], deviceTuning[2], deviceTuning[3], deviceTuning[4], a);
    if (Dot3(g, axis) < 0.0f) j = -j;
    const float omega = turnOverride != 0 ? kOverrideOmega
                                          : RemapClamped(deviceTuning[1], deviceTuning[2], deviceTuning[5],
                                                         deviceTuning[6], a);
    turnRate = SpringDamperStep(&turnRateVelocity, &turnRate, &j, frameSeconds, omega);
    // A rate already faster than wanted in the same direction is cut down at once, without waiting
    // for the spring.
    if (std::fabs(j) < std::fabs(turnRate) && j * turnRate > 0.0f) turnRate = j;
    // The rate still belongs to a turn the other way. The view waits until the spring has brought
    // it round, or it would move away from the goal.
    if (j * turnRate <= 0.0f) return;
    // The rate is in degrees per second. At 90, a scale of 1 and a frame of 1/60 s the step is 1.5
    // degrees, so for an angle of 30 u is 0.05. The minimum with theta prevents overshoot.
    const float step = std::min(theta, std::fabs(turnRate) * kDegreesToRadians * settings.turnScale *
                                           FollowCameraClock::FrameDelta());
    const float u = step / theta;
    // The arc between the two may leave the level plane, so the result is levelled and normalised
    // again below.
    Vec4 turnedView = u >= 1.0f ? Direction(g) : Slerp(*view, g, theta, u);
    Vec4 up{};
    GetUpVector(&up);
    *view = Unit(RemoveAlong(turnedView, up), kWorldForward);
}

void FollowCamera::SetTurnOverride(const Vec4& direction) {
    // Pass a unit vector: AutoTurn takes the angle to it from a dot product.
    turnOverrideDirection = direction;
    turnOverride = 1;
}

void FollowCamera::SetLookRequest(const Vec4& point, uint8_t mode) {
    // There is room for one request, so a second one replaces the first.
    lookRequestPoint = point;
    lookRequestPending = 1;
    lookRequestMode = mode;
}

void FollowCamera::MarkInput() {
    markedInputTime = FollowCameraClock::Now();
}

Vec4* FollowCamera::GetAimHint(Vec4* out) {
    Character* c = GetFollowedCharacter();
    *out = c != nullptr ? AimDirectionOf(c) : Vec4{};
    return out;
}
