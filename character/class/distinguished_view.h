#pragma once

// The view test behaviour modules ask about a character the player's lookup keeps: does the
// main camera keep the character's marked point in view long enough, or bring it into view
// soon enough, under the camera's current motion. And the refresh of the character's own
// entry in that lookup.

class Character;

namespace DistinguishedView {
// The time assumed when nothing is predicted (no player, no lookup entry, no camera): the
// point counts as coming into view at once, so a character the lookup does not keep passes.
constexpr float kDefaultViewTime = 0.0f;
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
