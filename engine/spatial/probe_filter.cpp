/*
 * Decides which candidates an entity's probes accept, from a mutex-guarded map that holds only
 * filters differing from the default. SetCallback adds or erases an entry, Get falls back to the
 * default when there is none, and Accepts runs the callback on the copy that Get returns.
 */
#include "engine/spatial/probe_filter.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/world/entity_key.h"

namespace {

// Keyed by handle, so an entity that goes without restoring its filter leaves nothing that a
// later entity in the same memory would inherit.
struct FilterTable {
    std::mutex mutex;
    std::map<EntityKey, ProbeFilter> filters;
};

FilterTable& Table() {
    static FilterTable table;
    return table;
}

}  // namespace

bool ProbeFilter::DefaultCallback(const EntityHandle& argument, const EntityHandle& candidate) {
    // Slot and id must both match for the candidate to be refused.
    return !(candidate.slot == argument.slot && candidate.id == argument.id);
}

ProbeFilter ProbeFilter::Get(const WorldEntity* entity) {
    FilterTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const auto found = table.filters.find(KeyOfEntity(entity));
    if (found != table.filters.end()) return found->second;
    return ProbeFilter{&DefaultCallback, EntityHandle::FromEntity(entity)};
}

void ProbeFilter::SetCallback(const WorldEntity* entity, ProbeFilterCallback callback,
                              const EntityHandle& argument) {
    FilterTable& table = Table();
    const std::lock_guard hold(table.mutex);
    const EntityHandle own = EntityHandle::FromEntity(entity);
    // The default callback with another entity's handle is a real setting and is stored; only the
    // pairing with the entity's own handle erases the entry.
    const bool isDefault = callback == &DefaultCallback && argument.slot == own.slot && argument.id == own.id;
    if (isDefault) {
        table.filters.erase(KeyOfEntity(entity));
        return;
    }
    table.filters[KeyOfEntity(entity)] = ProbeFilter{callback, argument};
}

bool ProbeFilter::Accepts(const WorldEntity* entity, const EntityHandle& candidate) {
    // Get has released the mutex by the time the callback runs, so the callback may itself read or
    // set filters. A null callback accepts every candidate.
    const ProbeFilter filter = Get(entity);
    return filter.callback == nullptr || filter.callback(filter.argument, candidate);
}

void ProbeFilter::Reset() {
    FilterTable& table = Table();
    const std::lock_guard hold(table.mutex);
    table.filters.clear();
}
