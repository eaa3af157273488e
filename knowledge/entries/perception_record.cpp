/*
 * Puts perception records into their starting state, in full or for the last seen position alone,
 * and keeps one shared empty record.
 */
#include "knowledge/entries/perception_record.h"

#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"

void PerceptionRecord::Init(PerceptionRecord* record) {
    record->subjectHandle.Clear();
    record->secondHandle.Clear();
    HandleAndTransform::Init(&record->lastPosition);
    HandleAndTransform::Init(&record->reportedPosition);
    record->reportedStamp = 0;
    record->statusStamp = 0;
    record->sourceHandle.Clear();
    record->facing = Vec4{};
    record->flags = 1;
    record->itemKind = 0;
    record->valuePresent = 0;
    record->lastPositionStamp = kInvalidTime;
}

void PerceptionRecord::FromDescriptor(PerceptionRecord* record, const TrackedRecord* descriptor) {
    // Init skips these two values, so they are cleared here.
    record->descriptorValue = 0;
    record->extraValue = 0;
    Init(record);
    if (descriptor == nullptr) return;
    descriptor->GetSubjectHandle(&record->subjectHandle);
    descriptor->GetSourceHandle(&record->secondHandle);
}

// Both subject handles, the reported position with its stamp, the status stamp and the two
// descriptor values survive this; only what belongs to the last position is cleared.
void PerceptionRecord::ResetPosition(PerceptionRecord* record) {
    record->flags = 1;
    record->sourceHandle.Clear();
    record->facing = Vec4{};
    record->itemKind = 0;
    HandleAndTransform::Init(&record->lastPosition);
    record->valuePresent = 0;
    record->lastPositionStamp = kInvalidTime;
}

const PerceptionRecord* PerceptionRecord::SharedEmpty() {
    static const PerceptionRecord empty = [] {
        // The braces zero the two values that Init leaves alone.
        PerceptionRecord record{};
        Init(&record);
        return record;
    }();
    return &empty;
}
