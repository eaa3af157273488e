#pragma once

// The view test behaviour modules ask about a character the player's lookup keeps: does the
// main camera keep the character's marked point in view long enough, or bring it into view
// soon enough, under the camera's current motion.

class Character;

namespace DistinguishedView {
// The time assumed when nothing is predicted: nothing comes into view.
constexpr float kDefaultViewTime = 3.4028235e38f;
constexpr float kMinimumVisibleTime = 1.0f;
constexpr float kMaximumHiddenTime = 0.5f;
}  // namespace DistinguishedView

// A member of the character's predicates in spirit; it lives beside the class so the camera
// prediction stays out of the class header.
bool PassesDistinguishedViewTest(const Character* character);
