/*
 * Apply leaves the entity untouched: it keeps the preset's pointer, then raises a process-wide
 * count. The preset is never dereferenced here.
 */
#include "engine/world/entity_presets.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_applied{0};
std::atomic<const void*> g_last{nullptr};

}  // namespace

void EntityPresets::Apply(WorldEntity* /*entity*/, const void* preset) {
    g_last.store(preset);
    g_applied.fetch_add(1);
}

uint64_t EntityPresets::AppliedCount() {
    return g_applied.load();
}

const void* EntityPresets::LastApplied() {
    return g_last.load();
}
