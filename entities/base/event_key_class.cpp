/*
 * Keeps one process-wide table of event keys and classes, and each operation holds its mutex while
 * it touches the table. Only the first count slots are live, and a key appears in them once,
 * because List overwrites a key it finds.
 */
#include "entities/base/event_key_class.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 32;
struct Table {
    std::mutex mutex;
    uint64_t keys[kCapacity] = {};
    int32_t classes[kCapacity] = {};
    int32_t count = 0;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

namespace EventKeyClass {

int32_t Of(uint64_t key) {
    Table& table = TheTable();
    const std::lock_guard hold(table.mutex);
    for (int32_t i = 0; i < table.count; ++i)
        if (table.keys[i] == key) return table.classes[i];
    return kDefaultClass;
}

bool List(uint64_t key, int32_t keyClass) {
    if (keyClass < 1 || keyClass > 3) return false;
    Table& table = TheTable();
    const std::lock_guard hold(table.mutex);
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.keys[i] != key) continue;
        table.classes[i] = keyClass;
        return true;
    }
    // Tested after the scan, so a listed key can still change class when the table is full.
    if (table.count >= kCapacity) return false;
    table.keys[table.count] = key;
    table.classes[table.count++] = keyClass;
    return true;
}

void Reset() {
    Table& table = TheTable();
    const std::lock_guard hold(table.mutex);
    table.count = 0;
}

}  // namespace EventKeyClass
