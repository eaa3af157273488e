/*
 * Keeps one status record per point index in a single table made on first use. Records are copied
 * in and out whole under the lock, so a reader does not see one half written, and an index past
 * the table is refused before locking.
 */
#include "engine/points/point_status_table.h"

namespace {

PointStatusTable* MakeTable() {
    auto* table = new PointStatusTable{};
    // Gives the records their never-used stamp before the table is first handed out.
    PointStatusTable::Reset(table);
    return table;
}

}  // namespace

bool PointStatusTable::Read(PointStatusTable* table, uint16_t index, PointStatus* out) {
    if (index >= PointTable::kCount) return false;
    table->lock.LockShared();
    *out = table->records[index];
    table->lock.UnlockShared();
    return true;
}

void PointStatusTable::Write(PointStatusTable* table, uint16_t index, const PointStatus& status) {
    if (index >= PointTable::kCount) return;
    table->lock.LockExclusive();
    table->records[index] = status;
    table->lock.UnlockExclusive();
}

void PointStatusTable::StampUse(PointStatusTable* table, uint16_t index, int64_t now) {
    if (index >= PointTable::kCount) return;
    table->lock.LockExclusive();
    // Changes one field in place; a separate Read and Write could undo another thread's update in
    // between.
    table->records[index].lastUse = now;
    table->lock.UnlockExclusive();
}

void PointStatusTable::Reset(PointStatusTable* table) {
    table->lock.LockExclusive();
    for (PointStatus& record : table->records) {
        record = PointStatus{};
        record.lastUse = PointStatus::kNeverUsed;
    }
    table->lock.UnlockExclusive();
}

PointStatusTable* GetPointStatusTable() {
    static PointStatusTable* table = MakeTable();
    return table;
}
