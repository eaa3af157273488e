/*
 * Accepts a path of two or more points that its limit covers.
 */
#include "character/core/choice_table.h"

#include "engine/navigation/nav_path.h"

bool ChoiceTable::TryPick(const NavPath* path) {
    if (path == nullptr || path->count < 2) return false;
    return path->PointLimit() >= path->count;
}
