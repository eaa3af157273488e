/*
 * Keeps the marked entity handles in one shared locked table, matching them by handle equality.
 * Empty handles are turned away before the table is searched or added to.
 */
#include "engine/world/marked_entity_set.h"

#include "engine/sync/locked_table.h"

namespace {

LockedTable<EntityHandle, MarkedEntitySet::kCapacity> g_handles;

auto Of(const EntityHandle& handle) {
    return [&handle](const EntityHandle& entry) { return entry == handle; };
}

}  // namespace

bool MarkedEntitySet::Contains(const EntityHandle& handle) {
    if (!handle.IsSet()) return false;
    return g_handles.With(Of(handle), [](const EntityHandle&) {});
}

bool MarkedEntitySet::Add(const EntityHandle& handle) {
    if (!handle.IsSet()) return false;
    // The update step does nothing, because an entry that matches already equals the handle.
    return g_handles.Upsert(
        Of(handle), [](EntityHandle&) {}, handle);
}

void MarkedEntitySet::Remove(const EntityHandle& handle) {
    g_handles.Remove(Of(handle));
}

int32_t MarkedEntitySet::Count() {
    return g_handles.Count();
}

void MarkedEntitySet::Reset() {
    g_handles.Clear();
}
