/*
 * Stores lists of names under each entity's id and walks them for a visitor. Add and Clear change
 * the table under its lock, while ForEachName takes a copy under the lock and visits that.
 */
#include "engine/world/entity_name_sets.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/world/entity.h"

namespace {

using NameSetList = std::vector<std::vector<std::string>>;

struct Store {
    std::mutex lock;
    // Keyed by entity id: ids are never reused, so a gone entity's sets match nobody.
    std::unordered_map<int32_t, NameSetList> sets;
};

Store& GetStore() {
    static Store store;
    return store;
}

}  // namespace

void EntityNameSets::Add(const WorldEntity* entity, std::vector<std::string> names) {
    if (entity == nullptr) return;
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The first set given to an entity creates its list; the names are moved in, not copied.
    store.sets[entity->id].push_back(std::move(names));
}

void EntityNameSets::Clear(const WorldEntity* entity) {
    if (entity == nullptr) return;
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.sets.erase(entity->id);
}

void EntityNameSets::ForEachName(const WorldEntity* entity, bool (*visit)(const char* name, void* context),
                                 void* context) {
    if (entity == nullptr) return;
    NameSetList copy;
    {
        Store& store = GetStore();
        std::lock_guard<std::mutex> guard(store.lock);
        auto found = store.sets.find(entity->id);
        if (found == store.sets.end()) return;
        // The copy keeps each name pointer valid until the walk returns, even if the visitor calls
        // Clear. Sets added during the walk are not seen by it.
        copy = found->second;
    }
    // The visit runs unlocked: it may add sets of its own.
    for (const std::vector<std::string>& set : copy)
        for (const std::string& name : set)
            if (!visit(name.c_str(), context)) return;
}
