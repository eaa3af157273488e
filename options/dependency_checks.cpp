/*
 * Answers true to keep the walk going; `missing` is only ever set here, so the caller must clear
 * it first.
 */
#include "options/dependency_checks.h"

#include "engine/world/world.h"

bool DependencyEntryMissing(void* /*ignored*/, const DependencyEntry* entry, void* context) {
    auto* check = static_cast<DependencyCheck*>(context);
    if (entry->flagged == 0) return true;
    if (BodyPartList::FindByName(check->entity->physicsParts, entry->partKey) >= 0) return true;
    check->missing = true;
    return false;
}
