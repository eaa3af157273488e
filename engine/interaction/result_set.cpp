/*
 * Empties a result set and appends point ids until its four slots are taken.
 */
#include "engine/interaction/result_set.h"

void InteractionResultSet::Init(InteractionResultSet* set) {
    *set = {};
}

bool InteractionResultSet::Add(InteractionResultSet* set, uint16_t point) {
    if (set->count >= kCapacity) return false;
    set->points[set->count++] = point;
    return true;
}
