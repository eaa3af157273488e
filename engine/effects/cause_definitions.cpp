/*
 * A table from id to definition behind one mutex, which each function holds while it touches the
 * map.
 */
#include "engine/effects/cause_definitions.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;

std::unordered_map<uint64_t, const CauseDefinition*>& Table() {
    // Allocated once and not deleted, so the table stays usable while other static objects are
    // destroyed.
    static auto* table = new std::unordered_map<uint64_t, const CauseDefinition*>;
    return *table;
}

}  // namespace

namespace CauseDefinitions {

void Register(uint64_t id, const CauseDefinition* definition) {
    const std::lock_guard guard(g_lock);
    if (definition == nullptr) {
        Table().erase(id);
        return;
    }
    // The pointer is stored, not the definition, so the caller must keep the definition alive
    // while it is filed.
    Table()[id] = definition;
}

const CauseDefinition* Find(uint64_t id) {
    if (id == 0) return nullptr;
    const std::lock_guard guard(g_lock);
    const auto found = Table().find(id);
    return found != Table().end() ? found->second : nullptr;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    Table().clear();
}

}  // namespace CauseDefinitions
