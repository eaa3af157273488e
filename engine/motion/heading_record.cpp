/*
 * Maps entity addresses to heading records that stay their owner's. The lock covers the map alone,
 * not the record behind a returned pointer, so use of the record must be ordered elsewhere. The
 * owner has to set null before freeing a record, or lookups would go on returning a dangling
 * pointer.
 */
#include "engine/motion/heading_record.h"

#include <mutex>
#include <unordered_map>

namespace {

struct HeadingTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, HeadingRecord*> records;
};

HeadingTable& Table() {
    static HeadingTable table;
    return table;
}

}  // namespace

namespace Entity {

HeadingRecord* GetHeadingRecord(const WorldEntity* entity) {
    HeadingTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    const auto found = table.records.find(entity);
    return found != table.records.end() ? found->second : nullptr;
}

void SetHeadingRecord(const WorldEntity* entity, HeadingRecord* record) {
    HeadingTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    if (record == nullptr) {
        table.records.erase(entity);
    } else {
        table.records[entity] = record;
    }
}

}  // namespace Entity
