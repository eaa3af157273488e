/*
 * Keeps a fixed table of entity lists, with one mutex for the members of them all. Join, Leave and
 * Contains take it and then search with IndexOf, which expects it to be held. Members stay packed
 * in the first count slots.
 */
#include "engine/world/world_lists.h"

#include <mutex>

namespace {

std::mutex g_lock;
WorldEntityList g_lists[WorldLists::kCount]{};

int32_t IndexOf(const WorldEntityList* list, const WorldEntity* entity) {
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    for (int32_t i = 0; i < list->count; ++i)
        if (list->members[i] == handle) return i;
    return -1;
}

}  // namespace

bool WorldEntityList::Join(WorldEntityList* list, const WorldEntity* entity) {
    if (list == nullptr || entity == nullptr) return false;
    const std::lock_guard hold(g_lock);
    // Tested before the capacity, so an entity already in a full list still gets true.
    if (IndexOf(list, entity) >= 0) return true;
    if (list->count >= kCapacity) return false;
    list->members[list->count++] = EntityHandle::FromEntity(entity);
    return true;
}

bool WorldEntityList::Leave(WorldEntityList* list, const WorldEntity* entity) {
    if (list == nullptr || entity == nullptr) return false;
    const std::lock_guard hold(g_lock);
    const int32_t at = IndexOf(list, entity);
    if (at < 0) return false;
    // The last member fills the gap, so order is not kept: with count 5 and at 1, slot 4 moves to
    // slot 1, count becomes 4 and slot 4 is cleared.
    list->members[at] = list->members[--list->count];
    list->members[list->count].Clear();
    return true;
}

bool WorldEntityList::Contains(const WorldEntityList* list, const WorldEntity* entity) {
    if (list == nullptr || entity == nullptr) return false;
    const std::lock_guard hold(g_lock);
    return IndexOf(list, entity) >= 0;
}

namespace WorldLists {

WorldEntityList* Get(int32_t index) {
    return index >= 0 && index < kCount ? &g_lists[index] : nullptr;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    for (WorldEntityList& list : g_lists) list = WorldEntityList{};
}

}  // namespace WorldLists
