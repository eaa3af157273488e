/*
 * Hands out small integer indices for entity handles, backed by three parallel vectors under one
 * mutex. Acquire takes the lowest free index, Release frees it without shrinking the vectors, and
 * Get, Step and LastStep treat a free index as absent. A freed index can be handed out again at
 * once, so its former holder must stop using it.
 */
#include "engine/world/entity_index_table.h"

#include <mutex>
#include <vector>

namespace {

struct Table {
    std::mutex mutex;
    std::vector<EntityHandle> entries;
    // Nonzero while the index is taken. All three vectors keep the same length, so a bounds check
    // against this one covers the others.
    std::vector<uint8_t> used;
    std::vector<int64_t> lastStep;
    int32_t count = 0;
    uint64_t steps = 0;
};

Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

namespace EntityIndexTable {

int32_t Acquire(const EntityHandle& handle) {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    // With used at 1, 0, 1 the search stops at 1; with 1, 1, 1 it stops at 3, the current size,
    // and the vectors grow by one.
    size_t index = 0;
    while (index < table.used.size() && table.used[index] != 0) ++index;
    if (index >= static_cast<size_t>(kCapacity)) return kNoIndex;
    if (index == table.used.size()) {
        table.used.push_back(0);
        table.entries.emplace_back();
        table.lastStep.push_back(0);
    }
    table.used[index] = 1;
    table.entries[index] = handle;
    // Release leaves the old time in place, so it is cleared here for the new owner.
    table.lastStep[index] = 0;
    ++table.count;
    return static_cast<int32_t>(index);
}

void Release(int32_t index) {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    // A second release of the same index stops here, which keeps count from dropping twice.
    if (index < 0 || static_cast<size_t>(index) >= table.used.size() || table.used[index] == 0) return;
    table.used[index] = 0;
    table.entries[index] = EntityHandle{};
    --table.count;
}

EntityHandle Get(int32_t index) {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    if (index < 0 || static_cast<size_t>(index) >= table.used.size() || table.used[index] == 0) return {};
    return table.entries[index];
}

int32_t Count() {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    return table.count;
}

void Step(int32_t index, int64_t now) {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    if (index < 0 || static_cast<size_t>(index) >= table.used.size() || table.used[index] == 0) return;
    table.lastStep[index] = now;
    ++table.steps;
}

int64_t LastStep(int32_t index) {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    if (index < 0 || static_cast<size_t>(index) >= table.used.size() || table.used[index] == 0) return 0;
    return table.lastStep[index];
}

uint64_t StepCount() {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    return table.steps;
}

void Reset() {
    Table& table = TheTable();
    const std::lock_guard guard(table.mutex);
    table.entries.clear();
    table.used.clear();
    table.lastStep.clear();
    table.count = 0;
    table.steps = 0;
}

}  // namespace EntityIndexTable
