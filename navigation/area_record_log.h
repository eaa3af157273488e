#pragma once

// The log of what happened at each area: per area key a ring of up to 8 records (position,
// direction, time stamp) behind the registry's lock.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

struct AreaLogRecord {
    Vec4 position;
    Vec4 direction;
    GameTime stamp;
};

struct AreaLogRing {
    static constexpr int32_t kCapacity = 8;

    AreaLogRecord records[kCapacity];
    int32_t count;
    int32_t head;  // the oldest record
};

struct AreaRecordLog {
    static constexpr int32_t kAreas = 16;

    struct Entry {
        uint64_t areaKey;
        AreaLogRing ring;
    };

    Entry entries[kAreas];
    int32_t count;
    Mutex lock;

    // Appends to the area's ring (the oldest record goes when it is full); false when the log
    // holds kAreas other areas.
    static bool Append(AreaRecordLog* log, uint64_t areaKey, const AreaLogRecord& record);
    // Under the lock: a copy of the area's ring; false when the area has none.
    static bool CopyEntries(AreaRecordLog* log, uint64_t areaKey, AreaLogRing* out);
};
