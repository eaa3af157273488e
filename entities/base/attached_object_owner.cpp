/*
 * Clears the process-wide set of attached objects back to its free state and hands out the single
 * instance, which is built on the first request.
 */
#include "entities/base/attached_object_owner.h"

namespace {

constexpr float kFreeMarker = -1.0f;

}  // namespace

void AttachmentTracker::Reset(AttachmentTracker* tracker) {
    tracker->count = 0;
    tracker->last.Clear();
}

void AttachedObjectOwner::Reset(AttachedObjectOwner* owner) {
    for (AttachmentTracker& tracker : owner->trackers) AttachmentTracker::Reset(&tracker);
    owner->lock.Lock();
    for (AttachedObjectSlot& slot : owner->slots) {
        slot.object.Clear();
        slot.scale = 1.0f;
        slot.marker = kFreeMarker;
    }
    // Read once, so the timed entries share one reset time.
    const int64_t now = GetEntityClock()->now;
    for (AttachedTimedEntry& entry : owner->timedEntries) entry = {now, kFreeMarker};
    owner->lock.Unlock();
}

AttachedObjectOwner* GetAttachedObjectOwner() {
    static AttachedObjectOwner owner{};
    return &owner;
}
