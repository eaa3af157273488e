#include "character/class/character.h"

namespace {

// Stimuli are perceived from about the height of the eyes.
constexpr float kPerceptionHeight = 1.6f;
// The share of the range at which a stimulus is perceived: in the clear (and unprobed) whole,
// partly hidden less, hidden least; an ignored stimulus not at all.
constexpr float kRangeScales[] = {1.0f, 0.6f, 0.3f};

}  // namespace

Vec4* Character::GetPerceptionOrigin(const Character* character, Vec4* out) {
    *out = character->transform.position;
    out->y += kPerceptionHeight;
    return out;
}

float Character::GetPerceptionRangeScale(const Character*, int32_t visibilityClass) {
    if (visibilityClass == -1) return kRangeScales[0];
    if (visibilityClass < 0 || visibilityClass > 2) return 0.0f;
    return kRangeScales[visibilityClass];
}
