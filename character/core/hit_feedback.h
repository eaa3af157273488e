#pragma once

// What a hit shows the viewer: how an impact that passes close in front of the view shakes it
// (the camera's feel of a hit on a character the viewer cares about), and the marker a started
// reaction to certain causes leaves while the application's option asks for one.

#include "engine/world/transform.h"

struct Camera;

namespace HitFeedback {

// Viewer relevance both characters must exceed, how near the view the hit's path must pass
// (m), and the bounds of the shake's intensity.
constexpr float kRelevanceLimit = 0.5f;
constexpr float kMaxDistance = 5.0f;
constexpr float kMinIntensity = 0.1f;
constexpr float kMaxIntensity = 1.0f;

// Set: hits between characters shake no view (marked sources still do).
extern uint8_t gSuppressed;
// Set: a reaction started by a marked cause spawns its marker at the character.
extern uint8_t gReactionMarkers;
constexpr uint64_t kReactionMarker = 0xf3d68636163da8e3;

// The intensity of the shake of a path through `point` along `direction`: strongest when the
// path crosses the view, weakest along it, clamped to the bounds. Negative when the view is
// inactive, the direction has no length, or the path's nearest point lies behind the view or
// farther than kMaxDistance from it.
float PathIntensity(const Camera* camera, const Vec4& point, const Vec4& direction, float strength);

}  // namespace HitFeedback
