/*
 * Files pointers to definitions in one ordered map keyed by table and id together, so the same id
 * can stand in several tables. The mutex covers the map only. The definitions themselves are not
 * copied, so they must outlive their registration.
 */
#include "engine/effects/impact_sources.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;

// The map is allocated once and never deleted, so it can still be used while static objects are
// destroyed at exit.
std::map<std::pair<int32_t, uint64_t>, const ImpactSourceDefinition*>& Tables() {
    static auto* tables = new std::map<std::pair<int32_t, uint64_t>, const ImpactSourceDefinition*>;
    return *tables;
}

}  // namespace

namespace ImpactSources {

void Register(Table table, uint64_t id, const ImpactSourceDefinition* definition) {
    const std::lock_guard guard(g_lock);
    const auto key = std::make_pair(static_cast<int32_t>(table), id);
    if (definition == nullptr) {
        Tables().erase(key);
        return;
    }
    Tables()[key] = definition;
}

const ImpactSourceDefinition* Find(Table table, uint64_t id) {
    // Id 0 gives null even if a definition was registered under it.
    if (id == 0) return nullptr;
    const std::lock_guard guard(g_lock);
    const auto found = Tables().find(std::make_pair(static_cast<int32_t>(table), id));
    return found != Tables().end() ? found->second : nullptr;
}

uint64_t FindValue(const ImpactSourceDefinition* definition, uint64_t key) {
    // A null definition gives 0, so the result of Find can be passed straight in.
    if (definition == nullptr || definition->namedValues == nullptr) return 0;
    const ImpactNamedValueList* list = definition->namedValues;
    // The first match wins when a key repeats, and a stored 0 looks the same as a missing key.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].key == key) return list->entries[i].value;
    return 0;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    Tables().clear();
}

}  // namespace ImpactSources
