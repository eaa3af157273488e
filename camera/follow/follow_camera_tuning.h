#pragma once

// The follow camera's own constants (its tuning by role) and its reads of the clock.

#include <cstdint>

#include "engine/core/game_time.h"

namespace FollowCameraTuning {

// Springs.
constexpr float kOffsetOmega = 6.0f;  // collision offset and position stiffness
constexpr float kHeightOmega = 8.0f;  // pivot height and the offset scale factors
constexpr float kTurnDecayOmega = 4.0f;
constexpr float kProbeRadiusOmega = 2.0f;
constexpr float kZoomOmega = 5.0f;
constexpr float kInputResponseFastOmega = 10.0f;
constexpr float kInputResponseSlowOmega = 2.0f;
constexpr float kLookTurnDecayOmega = 6.0f;
constexpr float kTaggedUpStiffness = 12.0f;

// Position stiffness by distance.
constexpr float kStiffnessNearDistance = 3.0f;
constexpr float kStiffnessFarDistance = 8.0f;
constexpr float kStiffnessMiddle = 8.0f;
constexpr float kStiffnessClose = 20.0f;

// Frame thresholds.
constexpr float kMovingSpeed = 0.5f;  // metres per second of pivot motion that count as moving
constexpr float kInputThreshold = 0.1f;

// Boom searches.
constexpr float kSearchStart = 0.5f;  // also the step factor
constexpr float kSearchTolerance = 1e-3f;
constexpr int32_t kSearchIterations = 20;
constexpr float kBoomDirectionSpan = 0.01f;
constexpr float kDistanceNear = 0.5f;
constexpr float kDistanceFar = 2.5f;
constexpr float kSideScale = 0.35f;

// Lift offset.
constexpr float kSmoothstep = 3.0f;
constexpr float kLiftHeightLow = 0.0f;
constexpr float kLiftHeightHigh = 1.5f;
constexpr float kLiftRatioLow = 0.2f;
constexpr float kLiftRatioHigh = 0.8f;

// Probe fan.
constexpr float kVerticalStep = 0.4f;
constexpr float kSideHalf = 0.5f;
constexpr float kSideAngleUnit = 0.0785398f;  // 4.5 degrees
constexpr float kSpreadAngles[2] = {0.6f, -0.6f};
constexpr float kSpreadLength = 2.0f;
constexpr float kSpreadRaise = 1.0f;
constexpr float kFractionLimit = 1.0f;
constexpr float kFallbackFraction = 1.0f;
constexpr float kFirstRowTurnLimit = 30.0f;
constexpr float kSecondRowTurnLimit = -30.0f;
constexpr float kInitialDistance = 1000.0f;
constexpr float kRowMargin = 0.1f;

// Boom goal.
constexpr float kFirstMargin = 0.25f;
constexpr float kSecondMargin = 0.5f;
constexpr float kFloorThreshold = 0.7f;
constexpr float kCeilingThreshold = -0.7f;
constexpr float kObstructionDistance = 0.3f;
constexpr float kOverrideThreshold = 0.5f;
constexpr float kStepConstant = 1.0f;

// Look input.
constexpr float kSmallThreshold = 0.2f;
constexpr float kIdleRadius = 0.05f;
constexpr float kZoomResetFactor = 0.5f;
constexpr float kZoomMinimum = 0.1f;
constexpr float kBoomBiasThreshold = 0.5f;
constexpr float kBoomBiasTarget = 1000.0f;
constexpr float kBoomBiasRate = 50.0f;
constexpr float kBoomBiasAutoRate = 10.0f;
constexpr float kLookBlockerLimit = 0.5f;
constexpr float kAutoLookThreshold = 0.05f;  // radians
constexpr float kLookTargetRate = 180.0f;
constexpr float kDefaultDeadZone = 0.15f;

// Evaluation.
constexpr float kNearThreshold = 0.2f;
constexpr float kTurnSpeedThreshold = 5.0f;
constexpr float kRecoveryTime = 3.0f;
constexpr float kLookOffsetShape = 3.0f;
constexpr float kWorldBound = 100000.0f;
constexpr float kShiftAngleFrom = 0.0f;
constexpr float kShiftAngleTo = 60.0f;
constexpr float kShiftDrop = 0.3f;

// Up axis, height, turning.
constexpr float kHeightConstant = 0.0f;
constexpr float kOverrideDelay = 0.0f;
constexpr float kOverrideRate = 180.0f;
constexpr float kOverrideOmega = 10.0f;
constexpr float kStrengthThreshold = 0.0f;
constexpr float kAngleEpsilon = 1e-4f;
constexpr float kPlatformRotationThreshold = 0.5f;

// Threats near the character.
constexpr float kThreatHeightTolerance = 3.0f;
constexpr float kThreatRadius = 10.0f;
constexpr float kThreatSlowSpeed = 0.5f;
constexpr float kThreatFront = 0.0f;

}  // namespace FollowCameraTuning

namespace FollowCameraClock {
GameTime Now();
// The frame step in ticks as seconds (every spring), and the frame's float step (rates).
float FrameSeconds();
float FrameDelta();
}  // namespace FollowCameraClock
