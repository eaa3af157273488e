/*
 * Keeps one variant name per entity in a process-wide table, with a mutex held for each lookup or
 * change.
 */
#include "engine/animation/variant_channel.h"

#include <mutex>
#include <unordered_map>

namespace {

struct VariantTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, uint64_t> names;
};

VariantTable& Table() {
    // Allocated once and never freed, so the table stays usable while other static objects are
    // destroyed at exit.
    static VariantTable* const table = new VariantTable;
    return *table;
}

}  // namespace

namespace VariantChannel {

void SetVariant(const WorldEntity* entity, uint64_t name) {
    if (entity == nullptr) return;
    VariantTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.names[entity] = name;
}

uint64_t GetVariant(const WorldEntity* entity) {
    VariantTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // SetVariant stores nothing for null, so a null entity reads as 0.
    const auto found = table.names.find(entity);
    return found != table.names.end() ? found->second : 0;
}

void Forget(const WorldEntity* entity) {
    VariantTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    // Entries are keyed by address, so one left behind would pass to a later entity at the same
    // address.
    table.names.erase(entity);
}

}  // namespace VariantChannel
