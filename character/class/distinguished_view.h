#pragma once

// The view test behaviour modules ask about a character the player's lookup keeps: does the
// main camera keep the character's marked point in view long enough, or bring it into view
// soon enough, under the camera's current motion. And the refresh of the character's own
// entry in that lookup.

#include "engine/render/view_prediction.h"

class Character;

namespace DistinguishedView {
// The time assumed when nothing is predicted: the prediction's own answer for no change.
constexpr float kDefaultViewTime = ViewPrediction::kNoChange;
constexpr float kMinimumVisibleTime = 1.0f;
constexpr float kMaximumHiddenTime = 0.5f;
}  // namespace DistinguishedView

// A member of the character's predicates in spirit; it lives beside the class so the camera
// prediction stays out of the class header.
bool PassesDistinguishedViewTest(const Character* character);

// Refreshes the character's distinguished-lookup entry from the distinguished character's
// lookup: held while the lookup lists the character by its script id and its mark there is not
// finished (flag bit 0 with a value); without a distinguished character, none is held.
void RefreshDistinguishedLookupEntry(Character* character);
