/*
 * Files id lists in a fixed static array whose first g_count entries are in use. Add and Find hand
 * out pointers into that array, so a list's address does not change as others are filed. Each
 * public call takes the lock itself, and FindLocked relies on its caller holding it.
 */
#include "engine/world/script_id_registry.h"

#include <mutex>

namespace {

std::mutex g_lock;
ScriptIdList g_lists[ScriptIdRegistry::kCapacity];
int32_t g_count = 0;

ScriptIdList* FindLocked(uint64_t name) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_lists[i].name == name) return &g_lists[i];
    return nullptr;
}

}  // namespace

ScriptIdList* ScriptIdRegistry::Add(uint64_t name, uint64_t ownKey) {
    std::lock_guard<std::mutex> hold(g_lock);
    // A list already filed keeps its ids and its first ownKey; the ownKey passed now is ignored.
    if (ScriptIdList* list = FindLocked(name)) return list;
    if (g_count == kCapacity) return nullptr;
    ScriptIdList* list = &g_lists[g_count++];
    *list = ScriptIdList{};
    list->name = name;
    list->ownKey = ownKey;
    return list;
}

ScriptIdList* ScriptIdRegistry::Find(uint64_t name) {
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(name);
}

bool ScriptIdRegistry::AddId(ScriptIdList* list, int64_t id) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Looking for a duplicate before checking for room means an id already present gives true even
    // in a full list.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->ids[i] == id) return true;
    if (list->count == ScriptIdList::kCapacity) return false;
    list->ids[list->count++] = id;
    return true;
}

bool ScriptIdRegistry::Contains(uint64_t name, int64_t id) {
    std::lock_guard<std::mutex> hold(g_lock);
    const ScriptIdList* list = FindLocked(name);
    if (list == nullptr) return false;
    for (int32_t i = 0; i < list->count; ++i)
        if (list->ids[i] == id) return true;
    return false;
}

void ScriptIdRegistry::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    for (ScriptIdList& list : g_lists) list = ScriptIdList{};
    // Pointers from earlier calls must be dropped by now, as the next Add files its list in the
    // first entry again.
    g_count = 0;
}
