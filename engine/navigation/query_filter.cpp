/*
 * Keeps query filters in a ring of slots and hands out increasing numbers that name them. A lookup
 * compares the number stored in the slot with the one asked for, so a number whose slot has been
 * reused finds nothing.
 */
#include "engine/navigation/query_filter.h"

#include <mutex>

namespace {

struct FilterSlot {
    uint64_t value;
    NavQueryFilter filter;
};

// Jobs on several workers make and read filters at once; each slot is copied under the lock.
std::mutex g_lock;
FilterSlot g_slots[NavQueryFilters::kLifetime];
uint64_t g_made = 0;

}  // namespace

uint64_t* NavAgent::GetQueryFilter(uint64_t* out, const NavAgentSettings* /*settings*/,
                                   NavFilterCallback callback, int32_t /*one*/, const EntityHandle& handle) {
    const std::lock_guard hold(g_lock);
    // Counting before use keeps 0 free to mean no filter. Values 1 and 1025 share slot 1, so the
    // later one replaces the earlier.
    const uint64_t value = ++g_made;
    g_slots[value % NavQueryFilters::kLifetime] = {value, {callback, handle}};
    *out = value;
    return out;
}

bool NavQueryFilters::Find(uint64_t value, NavQueryFilter* out) {
    if (value == 0) return false;
    const std::lock_guard hold(g_lock);
    const FilterSlot& slot = g_slots[value % kLifetime];
    if (slot.value != value) return false;
    *out = slot.filter;
    return true;
}

bool NavQueryFilters::Blocks(uint64_t value, const WorldEntity* obstacle) {
    NavQueryFilter filter;
    // Find copies the filter and drops the lock before the callback runs, so a callback may itself
    // make or look up filters.
    if (!Find(value, &filter) || filter.blocks == nullptr) return true;
    return filter.blocks(filter.owner, obstacle);
}

uint64_t NavQueryFilters::MadeCount() {
    const std::lock_guard hold(g_lock);
    return g_made;
}

void NavQueryFilters::Reset() {
    const std::lock_guard hold(g_lock);
    g_made = 0;
    for (FilterSlot& slot : g_slots) slot = {};
}
