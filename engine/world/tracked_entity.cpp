/*
 * Keeps one function-local handle and returns its address, so callers share it.
 */
#include "engine/world/tracked_entity.h"

EntityHandle* GlobalTrackedEntityHandle() {
    static EntityHandle handle;
    return &handle;
}
