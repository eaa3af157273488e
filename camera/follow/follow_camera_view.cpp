// The follow camera's look input and tuning, and its per-frame evaluation into the view.

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "camera/character_reads.h"
#include "camera/follow/camera_math.h"
#include "camera/follow/follow_camera.h"
#include "camera/follow/follow_camera_tuning.h"
#include "camera/views/view_overrides.h"
#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

using namespace CameraMath;
using namespace FollowCameraTuning;

namespace {

constexpr int32_t kEvaluationLogLevel = 4;

// Steps towards the target without passing it: 0.2 towards 1.0 with a step of 0.1 gives 0.3. A
// negative step counts as 0, which also keeps the bounds given to std::clamp in order.
float MoveToward(float value, float target, float maxStep) {
    const float limit = std::max(maxStep, 0.0f);
    return value + std::clamp(target - value, -limit, limit);
}

// The registry entry is read as raw floats, so whatever is filed under this key must begin with
// the dead zone.
float DeadZone() {
    const auto* record = static_cast<const float*>(NameRegistry::Get(FollowCamera::kDeadZoneRecord));
    return record != nullptr ? record[0] : kDefaultDeadZone;
}

}  // namespace

// ---- tuning ----

void FollowCamera::ApplySettings() {
    // The flag is only raised here, so a snap already requested is not lost when the character
    // stops asking. This comes before the checks and so happens even when no record can be
    // applied.
    if (Character* c = GetFollowedCharacter(); c != nullptr && snapRequested == 0) {
        snapRequested = IsCharacterAskingCameraSnap(c) ? 1 : 0;
    }
    if (!Check(viewKey != 0, "viewKey != 0", "follow camera without a settings key")) return;
    const auto* record = static_cast<const FollowCameraSettings*>(NameRegistry::Get(viewKey));
    if (!Check(record != nullptr, "NameRegistry::Get(viewKey) != nullptr",
               "follow camera settings not registered")) {
        return;
    }
    // The order matters: the page edits the camera's copy and not the filed record, and the pivot
    // offset and boom curve below are derived from the edited copy. On the early returns above,
    // the previous settings stay in force.
    FollowCameraSettings::Assign(&settings, record);
    FollowCameraSettingsPage::ApplyTo(FollowCameraSettingsPage::Get(), &settings);
    Vec4 up{};
    GetUpVector(&up);
    pivotOffset = up * settings.pivotHeight;
    BoomCurve::Build(&boomCurve, &settings.boomCurve, BoomCurve::DefaultData());
}

// Chooses the near or far radius and eases towards it. With a character, the near tag forces near;
// otherwise view mode 1 gives near unless the character's state flag is set. Without a character,
// the mode alone decides.
float FollowCamera::UpdateProbeRadius() {
    const int32_t k = GetEngineViewMode();
    bool far = k != 1;
    if (Character* c = GetFollowedCharacter(); c != nullptr) {
        far = !HasTag(EntityOf(c), kNearProbeTag) && (k != 1 || CameraStateFlagOf(c));
    }
    const float target = far ? settings.probeRadiusFar : settings.probeRadiusNear;
    const float dt = FollowCameraClock::FrameSeconds();
    const float x = probeRadius - target;
    // Closed-form step of a critically damped spring, so a long frame does not overshoot from
    // rest. From 0.2 at rest towards 0.35 with dt 0.5, x is -0.15, temp is -0.15 and e about
    // 0.368, giving about 0.24.
    const float temp = (kProbeRadiusOmega * x + probeRadiusVelocity) * dt;
    const float e = std::exp(-kProbeRadiusOmega * dt);
    probeRadiusVelocity = (probeRadiusVelocity - kProbeRadiusOmega * temp) * e;
    probeRadius = (x + temp) * e + target;
    return probeRadius;
}

// Copies the block for the current view mode into slots 1 to 9, leaving slot 0 alone. Mode 3 takes
// block B, the others block A. The tables hold 1-based positions; A's skips position 7, the
// stiffness flag. With the tuned block A, slot 3 gets 20 and slot 4 gets 120.
int32_t FollowCamera::SelectDeviceTuning() {
    const int32_t k = GetEngineViewMode();
    static constexpr int32_t kFromA[9] = {1, 2, 4, 3, 5, 6, 9, 8, 10};
    static constexpr int32_t kFromB[9] = {1, 2, 3, 4, 5, 6, 8, 7, 9};
    for (int32_t slot = 1; slot <= 9; ++slot) {
        deviceTuning[slot] = k == 3 ? settings.deviceTuningB[kFromB[slot - 1] - 1]
                                    : settings.deviceTuningA[kFromA[slot - 1] - 1];
    }
    return k - 1;
}

// ---- look input ----

bool FollowCamera::ApplyLookInput(Vec4* view, const CameraInput* input, const Vec4& /*unused*/,
                                  bool allowAuto, const Vec4& lookTarget, float value,
                                  const CameraFrameContext* frame) {
    const int32_t index = static_cast<int32_t>(viewIndex);
    // Leaves before any state changes, so a locked or blocked view also pauses the timers and
    // springs below.
    if (IsViewLookLocked(index) || (ViewHasLookBlocker(index) && value < kLookBlockerLimit)) return false;
    const float* override = FollowCameraGlobals::stickOverride;
    // One non-zero axis is enough to replace both, so an override of {0, 0.4} also silences the
    // real sideways input.
    const bool overridden = override[0] != 0.0f || override[1] != 0.0f;
    const float h = overridden ? override[0] : Input::GetCameraStickMagnitude(input, viewIndex);
    const float v = overridden ? override[1] : Input::GetCameraStickSecondary(input, viewIndex);
    const GameTime now = FollowCameraClock::Now();
    const float dt = FollowCameraClock::FrameDelta();
    const float frameSeconds = FollowCameraClock::FrameSeconds();
    const float s = kSmallThreshold;
    const float stick = std::sqrt(h * h + v * v);

    if (now - lastLookInputTime < SecondsToTime(0.5) && h != 0.0f) lastLookInputTime = now;

    // zoom and zoomSpring are moved together because Evaluate copies zoomSpring back into zoom;
    // raising zoom alone would be lost there. Vertical input restores up to 1.0 per second, the
    // automatic case half that.
    if (v != 0.0f) {
        zoom = MoveToward(zoom, 1.0f, dt);
        zoomSpring = MoveToward(zoomSpring, 1.0f, dt);
    } else if (allowAuto) {
        zoom = std::max(MoveToward(zoom, 1.0f, kZoomResetFactor * dt), kZoomMinimum);
        zoomSpring = MoveToward(zoomSpring, 1.0f, kZoomResetFactor * dt);
    }

    const float one = 1.0f;
    const bool fast =
        FollowCameraGlobals::slowInputResponse == 0 && (std::fabs(h) > 0.0f || std::fabs(v) > 0.0f);
    // The response climbs towards 1 quickly while the stick is in use and slowly otherwise.
    // Evaluate turns it into the weight of the camera effects.
    const float responseOmega = fast ? kInputResponseFastOmega : kInputResponseSlowOmega;
    inputResponse =
        SpringDamperStep(&inputResponseVelocity, &inputResponse, &one, frameSeconds, responseOmega);

    const float z = DeadZone();
    bool boomStepped = false;
    // Input beyond the dead zone cancels a pending look request. Inside it, a request with a
    // non-zero mode drives the boom itself, and boomStepped then keeps the stick and range code
    // from moving it again this frame.
    if (std::fabs(h) > z || std::fabs(v) > z) {
        lookRequestPending = 0;
    } else if (lookRequestPending != 0 && lookRequestMode != 0) {
        boomParam = MoveToward(boomParam, FindBoomParameter(lookRequestPoint * -1.0f), dt);
        boomStepped = true;
    }

    if (!boomStepped) {
        float step = 0.0f;
        // With no vertical input, a boom outside its range is brought back at the raise or lower
        // rate. Otherwise vertical input counts when it exceeds 0.2 or outweighs a small sideways
        // one: h 0.1 with v 0.15 moves the boom, h 0.5 with v 0.15 does not, so sideways turns do
        // not make it creep.
        if (allowAuto && boomParam < boomParamMin && v == 0.0f) {
            step = settings.boomRaiseRate * dt;
        } else if (allowAuto && boomParam > boomParamMax && v == 0.0f) {
            step = -settings.boomLowerRate * dt;
        } else if (std::fabs(v) > s || (std::fabs(h) < s && std::fabs(v) > std::fabs(h)) ||
                   stick <= kIdleRadius) {
            step = settings.boomStickRate * dt * v;
        }
        if (step != 0.0f) boomParam = BoomCurve::Step(&boomCurve, boomParam, step * settings.boomStepScale);
    }

    if (std::fabs(v) > kBoomBiasThreshold) {
        boomBias = MoveToward(boomBias, kBoomBiasTarget, kBoomBiasRate * dt);
        if (allowAuto) boomBias = MoveToward(boomBias, kBoomBiasTarget, kBoomBiasAutoRate * dt);
    }

    // A resting stick restarts the turn speed ramp from its minimum.
    if (stick <= kIdleRadius && std::fabs(h) < 0.5f) turnSpeedCurrent = settings.turnSpeedMin;

    // inputHoldTime is the last frame without input, so now minus it is how long the stick has
    // been held. With the tuned delay of 0.25 s and ramp of 0.5 s, holdRamp reaches 1 after about
    // 0.75 s.
    if (h == 0.0f && v == 0.0f) {
        holdRamp = 0.0f;
        inputHoldTime = now;
    } else {
        hadInput = 1;
        inputStartTime = now;
        // GameTime counts 2^32 ticks per second, so 0.25 s becomes 1073741824 ticks.
        const GameTime delay = static_cast<GameTime>(static_cast<double>(settings.holdDelay) * 4294967296.0);
        if (now - inputHoldTime > delay && settings.holdRampTime > 0.0f) {
            holdRamp = MoveToward(holdRamp, 1.0f, dt / settings.holdRampTime);
        }
    }

    // A manual turn needs the stick pushed sideways; an idle stick leaves the view to a pending
    // look request or to the look handler (auto-turn).
    const bool manual = std::fabs(h) > s || (std::fabs(v) < s && std::fabs(h) > std::fabs(v));
    if (manual) {
        // The tuned numbers give (180 - 60) / 0.5 = 240 degrees per second gained each second, or
        // 4 in a frame of 1/60 s. Without a ramp time the step is the full maximum, reached at
        // once.
        const float ramp =
            settings.turnSpeedRampTime > 0.0f
                ? (settings.turnSpeedMax - settings.turnSpeedMin) / settings.turnSpeedRampTime * dt
                : settings.turnSpeedMax;
        turnSpeedCurrent = MoveToward(turnSpeedCurrent, settings.turnSpeedMax, ramp);
        yawRate = -(turnSpeedCurrent * h * settings.turnScale * kDegreesToRadians);
        const Quat turn = AxisAngle(kWorldUp, yawRate * dt);
        const Vec4 turned = Rotate(turn, *view);
        *view = Vec4{turned.x, turned.y, turned.z, view->w};
        // The request's turn rate eases to zero during a manual turn, so a later request does not
        // resume at the old speed.
        const float zero = 0.0f;
        turnRate = SpringDamperStep(&turnRateVelocity, &turnRate, &zero, frameSeconds, kLookTurnDecayOmega);
    } else if (lookRequestPending != 0) {
        const float theta = ClampedAcos(Dot3(lookRequestPoint, *view), -1.0f);
        // Within one degree, or 0.05 radians when automatic movement is allowed, the request
        // counts as reached. This also keeps theta above zero for the division below.
        if (theta < kDegreesToRadians || (allowAuto && theta < kAutoLookThreshold)) {
            lookRequestPending = 0;
        } else {
            const float target = kLookTargetRate;
            turnRate =
                SpringDamperStep(&turnRateVelocity, &turnRate, &target, frameSeconds, settings.lookTurnOmega);
            // Capped at the remaining angle, so t is at most 1 and the view cannot swing past the
            // requested direction.
            const float step = std::min(theta, turnRate * settings.turnScale * kDegreesToRadians * dt *
                                                   (settings.lookTurnScale / kLookTargetRate));
            const float t = step / theta;
            Vec4 up{};
            GetUpVector(&up);
            *view = Unit(RemoveAlong(Slerp(*view, Direction(lookRequestPoint), theta, t), up), kWorldForward);
            if (EngineCamera* active = GetViewActiveCamera(index);
                active != nullptr && active->lookNotify != nullptr)
                CameraLookNotify::Tell(active->lookNotify, lookRequestPoint);
        }
    } else {
        // Also reached with the stick pushed mainly up or down, since that is no manual turn.
        AutoTurn(allowAuto, value, frame, lookTarget, view);
    }
    // Auto-turn alone does not count as look input, and a request finished in this frame no longer
    // does.
    return h != 0.0f || v != 0.0f || lookRequestPending != 0;
}

// ---- evaluation ----

CameraView* FollowCamera::Evaluate(CameraView* out, const CameraFrameContext* context) {
    if (FollowCameraGlobals::logEvaluation != 0) {
        Log::Begin(kEvaluationLogLevel);
        Log::Printf("follow camera %u of view %u: boom %.3f, zoom %.3f", id, viewIndex, boomParam, zoom);
    }
    // An inactive camera follows the view in its frame context, carried along by the motion of
    // whatever supports the character. While a probe batch is busy the context is not replaced, so
    // the result then comes from the earlier one.
    if (!IsActiveCamera()) {
        if (!(ShapeQuery::HoldsBatch(&probeQuery) && ShapeQuery::IsBusy(&probeQuery))) {
            CameraFrameContext::Assign(&frameContext, context);
        }
        Vec4 translation{};
        Quat rotation{};
        if (Character* c = GetFollowedCharacter(); c != nullptr) SupportMotionOf(c, &translation, &rotation);
        const Transform& t = frameContext.view.transform;
        CameraView::FromTransform(out, t.position + Direction(translation), Multiply(rotation, t.rotation));
        lastView = *out;
        return out;
    }

    const GameTime now = FollowCameraClock::Now();
    const float frameSeconds = FollowCameraClock::FrameSeconds();
    const float frameDelta = FollowCameraClock::FrameDelta();
    Vec4 up{};
    GetUpVector(&up);

    // Runs first because it sets zoomTarget, which the zoom code below limits and smooths.
    ChooseBoomGoal(&frameContext.input, pivot, viewDirection, targetPosition, turned != 0, isMoving != 0,
                   &frameContext, &zoomTarget, planarMotionDir);

    // Pulls the target towards the pivot by the zoom factor: 4 units away at zoom 0.5 becomes 2.
    // It uses last frame's smoothed zoom, as this frame's is computed further down.
    targetPosition = pivot - Direction(pivot - targetPosition) * zoom;
    cameraToPivot[1] = RemoveAlong(Direction(pivot - targetPosition), up);
    cameraToPivot[0] = Unit(cameraToPivot[0], kWorldForward);

    // The distance test guards the division. For example, zoomTarget 0.1 at distance 6 gives about
    // 0.18, below the threshold of 0.2.
    if (cameraDistance > 0.0f &&
        std::clamp((zoomTarget + 1.0f) / cameraDistance, 0.0f, 1.0f) < kNearThreshold) {
        lastLookInputTime = now;
    }

    turnSpeedMeasured = 0.0f;
    // A zero-length frame leaves the speed at 0 instead of dividing by it. Only speeds above the
    // threshold get a sign; slower ones stay positive, and the test below uses the magnitude.
    if (frameSeconds > 0.0f) {
        turnSpeedMeasured =
            ClampedAcos(Dot3(viewDirection, viewDirectionOut), -1.0f) * kRadiansToDegrees / frameSeconds;
        if (turnSpeedMeasured > kTurnSpeedThreshold &&
            Dot3(Cross(viewDirection, viewDirectionOut), up) < 0.0f) {
            turnSpeedMeasured = -turnSpeedMeasured;
        }
    }

    // The longer of the two gaps counts, so idle is short only when both stamps are recent.
    const GameTime idleTicks = std::max(now - lastLookInputTime, now - inputStartTime);
    const float idle = static_cast<float>(static_cast<double>(idleTicks) / 4294967296.0);
    const float oldZoomTarget = zoomTarget;
    // Zooming in takes effect at once, while zooming out is rationed: the target is cut to the
    // current zoom and then raised by a small amount. That amount grows from 0 at 1 s idle to half
    // the frame step at 3 s, so 2 s idle adds a quarter of it.
    zoomTarget = std::min(zoomTarget, zoom);
    if (idle > 1.0f || std::fabs(turnSpeedMeasured) < kTurnSpeedThreshold || oldZoomTarget > zoom) {
        zoomTarget = std::clamp(zoomTarget + RemapClamped(1.0f, kRecoveryTime, 0.0f, 0.5f * frameDelta, idle),
                                0.0f, 1.0f);
    }

    zoomSpring = SpringDamperStep(&zoomVelocity, &zoomSpring, &zoomTarget, frameSeconds, kZoomOmega);
    zoom = zoomSpring;

    Vec4 p{};
    SmoothPosition(&p);
    CheckCameraFinite(p, 0, "smoothed position finite");

    const float d = Length(pivot - p);
    const float c = std::fabs(Dot3(up, cameraToPivot[0]));
    // Weakens the sideways look offset when the camera looks steeply up or down. At c up to 0.5,
    // w1 and shape are 1; at c = 1, w1 is 0.5 and shape is (3 - 1) * 0.25 = 0.5.
    const float w1 = RemapClamped(0.5f, 1.0f, 1.0f, 0.5f, c);
    const float shape = (kLookOffsetShape - 2.0f * w1) * w1 * w1;
    // Fades the offset out as the camera closes in: with the tuned distance of 1.5, a d * zoom of
    // 0.75 gives 0.5.
    const float w2 = RemapClamped(settings.lookOffsetDistance, 0.0f, 1.0f, 0.0f, d * zoom);
    const float weight = w2 * shape;

    Vec4 offset{};
    ComputeLiftOffset(&offset, p);
    // Position and pivot copy take the same lift, so it shifts the view without tilting it. The
    // member pivot stays unlifted.
    p = p + offset;
    Vec4 pivotCopy = pivot + offset;
    // Cleared after SmoothPosition and ComputeLiftOffset, so both run with the flag still set on
    // the first evaluation with a character.
    if (GetFollowedCharacter() != nullptr) startFlag = 0;
    CheckCameraFinite(p, 0, "offset position finite");

    // Effects stay off until the response passes 0.5; at 0.75 they have half weight.
    const float effectWeight = RemapClamped(0.5f, 1.0f, 0.0f, 1.0f, inputResponse);

    Vec4 t{};
    BoomDirectionAt(&t, boomParam);
    // The side axis is perpendicular to both the view and the boom; kSideAxis stands in when the
    // two are parallel and the cross product vanishes.
    const Vec4 side = Unit(Cross(viewDirection * -1.0f, t), kSideAxis);
    const float scale = SideScale(weight, zoom, d);
    const Vec4 lookPoint =
        boomSide == 0 ? pivotCopy - side * (scale * weight) : pivotCopy + side * (scale * weight);

    CheckCameraFinite(pivotCopy, 0, "pivot finite");
    CheckCameraFinite(lookPoint, 0, "look point finite");
    // Reports a point out of bounds but does not pull it back. A NaN length fails the comparison
    // and is reported as well.
    for (const Vec4* bound : std::initializer_list<const Vec4*>{&pivotCopy, &lookPoint, &p}) {
        if (Length(*bound) < kWorldBound) continue;
        char message[96];
        std::snprintf(message, sizeof message, "outside the world bound: (%g, %g, %g)",
                      static_cast<double>(bound->x), static_cast<double>(bound->y),
                      static_cast<double>(bound->z));
        AssertFail("|v| < world bound", message);
    }

    // Stored before the effects and the facing shift, so neither is part of the kept position.
    evaluatedPosition = p;
    Transform transform{};
    ComputeLookRotation(&transform, p, lookPoint);

    CameraEffects::ApplyToView(&effectState, viewIndex, &transform, effectWeight, 1);
    const float fov =
        CameraEffects::ApplyToFieldOfView(&effectState, viewIndex, settings.engine.fieldOfView, effectWeight);
    CheckCameraFinite(transform.position, 0, "effect transform finite");

    if ((effectState.flags & 1) != 0 || settings.facingShift != 0) {
        Character* viewCharacter = CastToCharacter(GetViewCharacter(viewIndex));
        if (viewCharacter != nullptr) {
            const Transform aim = AimTransformOf(viewCharacter);
            const Vec4 f = Rotate(aim.rotation, kWorldForward);
            const Vec4 h = Unit(Vec4{viewDirection.x, 0.0f, viewDirection.z, 0.0f}, kWorldForward);
            // The clamp at 0 treats angles beyond 90 degrees as 90, which is already past the 60
            // where the shift ends. At 30 degrees r1 is 0.5 and r2 is 0.15: the camera moves 0.5
            // back along the aim and 0.15 down.
            const float a = std::acos(std::clamp(Dot3(h, f), 0.0f, 1.0f)) * kRadiansToDegrees;
            const float r1 = RemapClamped(kShiftAngleFrom, kShiftAngleTo, 1.0f, 0.0f, a);
            const float r2 = RemapClamped(kShiftAngleFrom, kShiftAngleTo, kShiftDrop, 0.0f, a);
            transform.position = transform.position + f * -r1 + Vec4{0.0f, -r2, 0.0f, 0.0f};
        }
        CheckCameraFinite(transform.position, 0, "shifted position finite");
        Check(IsNormalised(transform.rotation), "rotation normalised");
    }

    // The look point is the one from before the effects and the facing shift.
    CameraView::Compose(out, transform, lookPoint, fov);
    fieldOfView = fov;
    // Flattened only now, because the side axis and the facing shift above use the direction as it
    // came in.
    viewDirection = Unit(RemoveAlong(viewDirection, up), kWorldForward);
    Check(CameraView::IsFinite(out), "CameraView::IsFinite(out)");
    lastView = *out;
    return out;
}
