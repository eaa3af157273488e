/*
 * Defines the developer switches with their starting values, which Reset puts back at run time.
 */
#include "targeting/damage/damage_page.h"

namespace DamagePage {

int32_t damageTypeOverride = -1;
uint8_t flaggedRules = 0;
uint8_t verboseLocations = 0;
uint8_t ignoreActivity = 0;
uint8_t lethalOverride = 0;

void Reset() {
    damageTypeOverride = -1;
    flaggedRules = verboseLocations = ignoreActivity = lethalOverride = 0;
}

}  // namespace DamagePage
