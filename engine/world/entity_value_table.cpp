/*
 * Stores floats in one ordered map for the whole process, guarded by its own mutex. The table
 * argument is ignored throughout, so every table pointer reaches the same values.
 */
#include "engine/world/entity_value_table.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

using ValueKey = std::tuple<const HandleSlot*, int32_t, uint64_t, int32_t>;

struct Values {
    std::mutex lock;
    std::map<ValueKey, float> values;
};

// Built on first use, which lets static initialisers elsewhere call in whatever the start-up
// order.
Values& TheValues() {
    static Values values;
    return values;
}

}  // namespace

float EntityValueTable::Get(const EntityValueTable* /*table*/, const EntityHandle& entity, uint64_t key,
                            int32_t index) {
    if (entity.Resolve() == nullptr) return 0.0f;
    Values& values = TheValues();
    const std::lock_guard hold(values.lock);
    // The id sits in the key beside the slot, so values of an entity that held the slot earlier
    // are not read for its successor.
    const auto found = values.values.find(ValueKey{entity.slot, entity.id, key, index});
    return found != values.values.end() ? found->second : 0.0f;
}

void EntityValueTable::Set(EntityValueTable* /*table*/, const EntityHandle& entity, uint64_t key,
                           int32_t index, float value) {
    Values& values = TheValues();
    const std::lock_guard hold(values.lock);
    values.values[ValueKey{entity.slot, entity.id, key, index}] = value;
}

void EntityValueTable::Reset(EntityValueTable* /*table*/) {
    Values& values = TheValues();
    const std::lock_guard hold(values.lock);
    values.values.clear();
}

EntityValueTable* GetEntityValueTable() {
    static EntityValueTable table;
    return &table;
}
