/*
 * Maps each item entity to one held record stored beside its own copy of the definition, with
 * every lookup, insert and erase under one mutex. The mutex covers the map only, not the fields of
 * a record already returned.
 */
#include "engine/actors/held_item_records.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Stored {
    HeldItemDefinition definition{};
    HeldItem item{};
};

// Map nodes stay in place, so a record and its definition keep their addresses until forgotten.
struct Records {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Stored> byItem;
};

Records& TheRecords() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto* records = new Records;
    return *records;
}

}  // namespace

namespace HeldItemRecords {

HeldItem* Take(const WorldEntity* item, const HeldItemDefinition& definition) {
    Records& r = TheRecords();
    const std::lock_guard hold(r.mutex);
    auto [at, made] = r.byItem.try_emplace(item);
    if (made) {
        at->second.definition = definition;
        // Points into the same map node, so a Stored must not be copied elsewhere: the copy would
        // still refer to this node's definition.
        at->second.item.definition = &at->second.definition;
    }
    return &at->second.item;
}

HeldItem* Find(const WorldEntity* item) {
    Records& r = TheRecords();
    const std::lock_guard hold(r.mutex);
    const auto found = r.byItem.find(item);
    return found != r.byItem.end() ? &found->second.item : nullptr;
}

void Forget(const WorldEntity* item) {
    Records& r = TheRecords();
    const std::lock_guard hold(r.mutex);
    r.byItem.erase(item);
}

}  // namespace HeldItemRecords
