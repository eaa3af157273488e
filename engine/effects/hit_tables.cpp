/*
 * Keeps two process-wide maps, one of hit definitions and one of hit types, keyed by each record's
 * own 64-bit name. One mutex covers both maps, so Reset empties them as a single step for other
 * callers. Lookups return pointers into the maps rather than copies.
 */
#include "engine/effects/hit_tables.h"

#include <mutex>
#include <unordered_map>

uint8_t g_reactionDebugFlag = 0;

namespace {

struct Tables {
    std::mutex mutex;
    std::unordered_map<uint64_t, HitDefinition> definitions;
    std::unordered_map<uint64_t, HitType> types;
};

// Built on first use, so code that runs during static initialisation elsewhere can add records
// without depending on initialisation order.
Tables& TheTables() {
    static Tables tables;
    return tables;
}

}  // namespace

namespace HitTables {

void AddDefinition(const HitDefinition& definition) {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> hold(tables.mutex);
    // Assigning over an existing name reuses its element, so a pointer found earlier stays valid
    // and shows the new record.
    tables.definitions[definition.name] = definition;
}

void AddType(const HitType& type) {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> hold(tables.mutex);
    tables.types[type.name] = type;
}

// Records are never erased while the program runs except by Reset, which tests call between
// cases; the pointers handed out stay valid until then.
const HitDefinition* FindDefinition(uint64_t name) {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> hold(tables.mutex);
    const auto it = tables.definitions.find(name);
    return it != tables.definitions.end() ? &it->second : nullptr;
}

const HitType* FindType(uint64_t name) {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> hold(tables.mutex);
    const auto it = tables.types.find(name);
    return it != tables.types.end() ? &it->second : nullptr;
}

void Reset() {
    Tables& tables = TheTables();
    std::lock_guard<std::mutex> hold(tables.mutex);
    tables.definitions.clear();
    tables.types.clear();
}

}  // namespace HitTables
