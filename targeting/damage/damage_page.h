#pragma once

// The switches of the damage developer page that the hit evaluation reads. All start off,
// the damage-type override at -1 (none).

#include <cstdint>

namespace DamagePage {

extern int32_t damageTypeOverride;  // -1: hits keep their own damage types
extern uint8_t flaggedRules;        // rules with a condition flag may match
extern uint8_t verboseLocations;    // location gathering prints every step
extern uint8_t ignoreActivity;      // hits count as if the body could not act
extern uint8_t lethalOverride;      // a hit on an active body is not taken as lethal

void Reset();

}  // namespace DamagePage
