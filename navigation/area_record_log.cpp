/*
 * Keeps a short history for each area key. Append finds the key's entry, or takes the next unused
 * one, and writes into its ring; CopyEntries hands out a whole copy, so a caller can walk the
 * records without the lock.
 */
#include "navigation/area_record_log.h"

namespace {

// Callers hold the log's lock. Entries past `count` have never been given to a key and are not
// looked at.
AreaRecordLog::Entry* FindEntry(AreaRecordLog* log, uint64_t areaKey) {
    for (int32_t i = 0; i < log->count; ++i) {
        if (log->entries[i].areaKey == areaKey) return &log->entries[i];
    }
    return nullptr;
}

}  // namespace

bool AreaRecordLog::Append(AreaRecordLog* log, uint64_t areaKey, const AreaLogRecord& record) {
    log->lock.Lock();
    Entry* entry = FindEntry(log, areaKey);
    if (entry == nullptr && log->count < kAreas) {
        entry = &log->entries[log->count++];
        *entry = Entry{areaKey, {}};
    }
    if (entry != nullptr) {
        AreaLogRing& ring = entry->ring;
        if (ring.count < AreaLogRing::kCapacity) {
            // While the ring fills, head stays 0 and the record lands at index `count`.
            ring.records[(ring.head + ring.count++) % AreaLogRing::kCapacity] = record;
        } else {
            // In a full ring the slot at head is the oldest record, so it is overwritten and head
            // steps on, from 7 back to 0.
            ring.records[ring.head] = record;
            ring.head = (ring.head + 1) % AreaLogRing::kCapacity;
        }
    }
    log->lock.Unlock();
    return entry != nullptr;
}

bool AreaRecordLog::CopyEntries(AreaRecordLog* log, uint64_t areaKey, AreaLogRing* out) {
    log->lock.Lock();
    const Entry* entry = FindEntry(log, areaKey);
    if (entry != nullptr) *out = entry->ring;
    log->lock.Unlock();
    return entry != nullptr && entry->ring.count > 0;
}
