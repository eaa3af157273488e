#pragma once

// Where a tracked character should stand relative to its goal: an approach direction (its
// group sector, else the end of its pursuit path, else straight back from the tracked entity),
// a distance inside its band, checked with navigation rays, and now and then a new spot on the
// circle around the goal while it stands in its band (wandering), preferring spots in view.

#include "world/tracker/move_context.h"

class CharacterTracker;

// The blend width and node search radius of the band, the approach angles between which the
// first band's middle blends in and the weight it reaches, and the score a wander spot must
// reach in view before the other side is tried.
constexpr float BandMargin = 1.0f;
constexpr float BlendAngleFrom = 0.5f;
constexpr float BlendAngleTo = 1.5f;
constexpr float BlendAngleWeight = 1.0f;
constexpr float WanderViewScore = 0.5f;
// A wander step is not started this long (32.32) after the character was kept from wandering.
constexpr GameTime kWanderBlockWindow = GameTime{150} << 32;

// Fills the context's result fields; false (results as far as they got) when the goal has
// no region or no ray finds a place.
bool SolveMovePosition(CharacterTracker* tracker, CharacterMoveContext* context);
