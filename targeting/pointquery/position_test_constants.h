#pragma once

// The fixed constants the position tests and their sampling routines share. Breakpoints of a
// ramp ascend; a name used by two roles says so.

#include <cstdint>

namespace PositionTestConstants {

// Movement-mode distances: mode 2, mode 1, any other mode. Km2 also weighs a special segment
// and is where the first reference line's ramp starts.
constexpr float kModeTwoDistance = 2.0f;
constexpr float kModeOneDistance = 1.5f;
constexpr float kOtherModeDistance = 1.0f;
// The portal margin, which also scales the grid walk's start distance.
constexpr float kPortalMargin = 0.1f;
// The peak of the route curve when the querier's own curve is not used; also the cap of the
// directional exposure start.
constexpr float kRoutePeak = 10.0f;
constexpr float kWalkedPeak = 10.0f;
constexpr float kLineOneStart = 0.5f;
constexpr float kFirstRouteY = 0.25f;  // also the end offset of the third exposure ramp
constexpr float kStraightRouteScale = 1.0f;
constexpr float kHeightWeight = 2.0f;
// Added to the ends of the exposure ramps; also the walked-length weight of a directional run
// and the radius inside which a near point costs the exclusion score.
constexpr float kExposureEndOffset = 0.5f;
constexpr float kLayerTwoEnd = 6.0f;
constexpr float kExclusionScore = 0.01f;
// The blend constant of the surroundings and facing factors, and the second exposure layer's
// value when the querier is far (near, it is kExclusionScore).
constexpr float kLayerTwoValue = 0.5f;
constexpr float kBlend = kLayerTwoValue;
// Any coordinate at or beyond this (or non-finite) makes a candidate worthless.
constexpr float kWorldBound = 100000.0f;
constexpr uint32_t kNonFiniteMask = 0x7f800000u;
constexpr float kDirectionEpsilon = 1e-8f;
// The start of every running minimum, and the stored value that means none.
constexpr float kBig = 3.0e38f;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Surroundings: the steepest slope that counts, the near-surroundings value bound, and the
// weights and exponents of the direction sum.
constexpr float kSlopeLimit = 1.0f;
constexpr float kNearSurroundingsBound = 0.5f;
constexpr float kSteepHeight = 1.0f;
constexpr float kSteepWeight = 0.75f;  // also the low ground weight, facing end and box value
constexpr float kFlatWeight = 1.0f;
constexpr float kFarRingDistance = 5.0f;  // also where the second reference line's ramp ends
constexpr float kFarExponent = 0.5f;
constexpr float kNearExponent = 1.0f;
constexpr float kNoSurroundings = 0.9f;
constexpr float kRejectedScore = 0.0f;

// Coverage: sector maxima start below any angle, the angle range's maximum at the lowest one.
constexpr float kSectorLow = -4.0f;
constexpr float kAngleLow = -kPi;
constexpr float kCloseSlopeLimit = 2.0f;
constexpr float kCoverageReach = 8.0f;
constexpr float kCoverageScale = 1.0f / kTwoPi;
constexpr float kFarScale = 0.5f;
constexpr float kFarBase = 0.5f;
constexpr float kFarSquared = 16.0f;

constexpr float kGroundLowScale = kSteepWeight;
constexpr float kGroundLowBase = 0.25f;  // also where the facing ramp's middle plateau ends
constexpr float kGroundNear = 1.0f;
constexpr float kGroundFar = 3.0f;
constexpr float kNearSurroundingsNear = 1.0f;
constexpr float kNearSurroundingsFar = 3.0f;

constexpr float kFacingMinimumSquared = 1e-4f;
constexpr float kFacingMiddle = 0.0f;
constexpr float kFacingLow = -0.5f;
constexpr float kFacingStep = 0.5f;
constexpr float kFacingPlateauEnd = kGroundLowBase;
constexpr float kFacingHigh = kSteepWeight;
constexpr float kFacingNearSquared = 1.0f;

constexpr float kNearPointHeight = 2.0f;
constexpr float kNearPointInner = kExposureEndOffset;
constexpr float kPathNearRadius = 2.0f;  // Kr0, also where the near-point ramp starts
constexpr float kNearPointFar = 4.0f;
constexpr float kOwnCurvesPathNearRadius = 3.0f;
constexpr float kPathNearOffset = 1.0f;

constexpr float kOwnPointSphereMargin = 0.5f;
constexpr float kSphereMargin = 0.0f;
constexpr float kSphereHeight = 2.0f;

// The box of the tracked kind: above kBoxLowY, kBoxLowZ < z < kBoxHighZ, 0 < x < kBoxHighX.
constexpr float kBoxLowY = -50.0f;
constexpr float kBoxLowZ = -100.0f;
constexpr float kBoxHighZ = 100.0f;
constexpr float kBoxHighX = 100.0f;
constexpr float kBoxValue = kSteepWeight;
constexpr float kCloseLowGradeScore = 0.0f;
constexpr float kUnweighedKindFloor = 0.5f;

// The reference lines: line 1 lies between the anchor and P0 by these lane weights, moved back
// along its direction; line 2 lies behind the view by its own lane scale.
constexpr float kLineOneWeights[4] = {0.5f, 0.0f, 0.5f, 0.0f};
constexpr float kLineOneBack = 2.0f;
constexpr float kLineTwoScale[4] = {4.0f, 0.0f, 4.0f, 0.0f};
// An exposure value at or above this never ends a candidate.
constexpr float kExposureCapValue = 1.0f;
constexpr float kLineOneFull = 6.0f;
constexpr float kLineOneSpan = kLineOneFull - kModeTwoDistance;
constexpr float kLineTwoStart = 1.0f;
constexpr float kLineTwoRate = 1.0f / (kFarRingDistance - kLineTwoStart);
constexpr float kPortalHigh = 0.9f;
constexpr float kPortalClamp = 0.1f;
constexpr float kGateToward = 0.5f;
constexpr float kGateFacing = 0.0f;
constexpr float kAlignNear = 1.0f;
constexpr float kAlignFar = 4.0f;
constexpr float kAlignSpan = kAlignFar - kAlignNear;
constexpr int32_t kPathLookupHint = 0;

}  // namespace PositionTestConstants
