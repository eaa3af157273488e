#pragma once

// The process-wide owner of the objects attached to entities: two sub-objects that track
// the attachments, sixteen attached-object slots and four timed entries. The world clears
// it with every world reset.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

// What one sub-object of the owner keeps between worlds.
struct AttachmentTracker {
    uint32_t count;
    EntityHandle last;

    static void Reset(AttachmentTracker* tracker);
};

struct AttachedObjectSlot {
    EntityHandle object;
    float scale;
    float marker;  // -1.0 while the slot is free
};

struct AttachedTimedEntry {
    int64_t time;
    float value;  // -1.0 while the entry is unused
};

struct AttachedObjectOwner {
    static constexpr int32_t kSlotCount = 16;
    static constexpr int32_t kTimedEntryCount = 4;

    AttachmentTracker trackers[2];
    Mutex lock;
    AttachedObjectSlot slots[kSlotCount];
    AttachedTimedEntry timedEntries[kTimedEntryCount];

    // Resets both trackers, then under the lock frees every slot (scale 1.0, marker -1.0)
    // and every timed entry (the engine clock's current time, value -1.0).
    static void Reset(AttachedObjectOwner* owner);
};

AttachedObjectOwner* GetAttachedObjectOwner();
