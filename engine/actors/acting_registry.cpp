/*
 * Keeps the acting entities in one fixed array, whose changes take the lock exclusively.
 */
#include "engine/actors/acting_registry.h"

namespace {

ActingRegistry g_registry;

}  // namespace

bool ActingRegistry::Add(ActingRegistry* registry, const ActingEntry& entry) {
    RwExclusiveHold hold(&registry->lock);
    if (registry->count >= kCapacity) return false;
    registry->entries[registry->count++] = entry;
    return true;
}

void ActingRegistry::Reset(ActingRegistry* registry) {
    RwExclusiveHold hold(&registry->lock);
    registry->count = 0;
}

// Takes no lock itself, so the caller's hold must keep the entry steady; on false, out is left
// untouched.
bool ActingRegistry::GetPoint(const ActingEntry* entry, Vec4* out) {
    if (entry->passesGate == 0 || entry->hasPoint == 0 || entry->entity.Resolve() == nullptr) return false;
    *out = entry->point;
    return true;
}

ActingRegistry* GetActingRegistry() {
    return &g_registry;
}
