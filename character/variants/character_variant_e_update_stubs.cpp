#include <algorithm>

#include "character/variants/character_variants.h"
#include "engine/world/entity_now.h"

// Least forms of the operations the update calls that the class's other files complete.

void CharacterVariantE::TickReadiness() {
    const float seconds = static_cast<float>(TimeToSeconds(ClockOf(this)->elapsed));
    readinessCountdown = std::max(0.0f, readinessCountdown - seconds);
}

void CharacterVariantE::UpdateReaction() {}

bool CharacterVariantE::SpawnEntryObject(bool /*replicated*/) {
    return false;
}
