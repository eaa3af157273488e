#pragma once

// The fixed constants the position tests and their sampling routines share.

#include <cstdint>

namespace PositionTestConstants {

// Movement-mode distances: mode 2, mode 1, any other mode. Km2 also weighs a special segment.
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
constexpr float kExposureEndOffset = 1.0f;
constexpr float kLayerTwoEnd = 6.0f;
constexpr float kExclusionScore = 0.01f;
// The second exposure layer's value when the querier is far (Kh) -- near, it is kExclusionScore.
constexpr float kLayerTwoValue = 0.5f;
// Any coordinate at or beyond this (or non-finite) makes a candidate worthless.
constexpr float kWorldBound = 100000.0f;
constexpr uint32_t kNonFiniteMask = 0x7f800000u;
constexpr float kDirectionEpsilon = 1e-8f;

}  // namespace PositionTestConstants
