/*
 * Turns gait limits into three output slots, with -1 marking a gait that is outside them or has no
 * move set.
 */
#include "knowledge/gait_range.h"

bool ComputeTripleRange(const Character* character, int32_t floorGait, int32_t ceilingGait,
                        const GaitMoveSet* const moveSets[3], float speeds[3], float values[3],
                        bool /*componentFlag*/) {
    if (character == nullptr || floorGait > ceilingGait) return false;
    for (int32_t gait = 0; gait < 3; ++gait) {
        const GaitMoveSet* set = moveSets[gait];
        // Limits of 1 and 2 leave slot 0 at -1 even when its set is given.
        const bool inRange = gait >= floorGait && gait <= ceilingGait && set != nullptr;
        speeds[gait] = inRange ? set->speed : -1.0f;
        values[gait] = inRange ? set->value : -1.0f;
    }
    return true;
}
