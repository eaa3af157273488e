#pragma once

// Pending event requests: what the event service keeps in the deferred queue when it cannot
// handle a raise at once (kind 1) or continues an instance later (kind 2). Records and their
// value copies live in heap 106, the family-B frame heap.

#include <cstddef>
#include <cstdint>

#include "engine/events/event_completion.h"
#include "engine/events/event_instance.h"
#include "engine/events/request_slot.h"
#include "events/start_request.h"

struct LockedKeyVector;

constexpr int32_t kPendingRequestHeap = 106;

class PendingEventRequest {
public:
    static constexpr uint8_t kStart = 0;
    static constexpr uint8_t kRaise = 1;
    static constexpr uint8_t kInstanceStep = 2;
    static constexpr uint8_t kUnset = 255;

    virtual ~PendingEventRequest() = default;
    // Destroys the record and gives its memory (and its value copy's) back to heap 106.
    virtual void Destroy() = 0;

    uint64_t stamp = 0;  // the queue's round when the record was made
    uint8_t kind = kUnset;

    // A copy of the source values with room for 2 x extra more, from heap 106; null values
    // for an empty source with no extra room, or when memory ran out.
    static LockedKeyVector* CopyValuesWithRoom(LockedKeyVector* source, uint64_t extra);
    // A copy of exactly the source's records; null for a null or empty source.
    static LockedKeyVector* CopyValues(LockedKeyVector* source);
    // Destroys a copy made by the two above.
    static void ReleaseValues(LockedKeyVector* values);
    // Blocks of heap 106 that records and their value copies hold now.
    static int64_t LiveBlocks();
    // The entity the record is about: role 0 of a raise, the owner of an instance step's
    // instance; null for a start.
    static class WorldEntity* GetSubject(const PendingEventRequest* record);
    // Replaces a pointer to values someone else owns by a private copy of exactly their
    // records; when the copy cannot be made the shared pointer stays.
    static void DetachValues(LockedKeyVector** shared);
};

class PendingRaise final : public PendingEventRequest {
public:
    // A record in heap 106, or null when memory ran out.
    static PendingRaise* Create();
    void Destroy() override;

    EventInstanceHandle instance;
    LockedKeyVector* values = nullptr;
    EventCompletion* completion = nullptr;
    uint64_t eventKey = 0;
    uint8_t flag = 0;

    // Records are destroyed through Destroy, which gives their heap-106 memory back.
    ~PendingRaise() override;
};

class PendingInstanceStep final : public PendingEventRequest {
public:
    static PendingInstanceStep* Create();
    void Destroy() override;

    // Makes the step own its record, for a maker that does not outlive the step: record
    // points at the copy, and the release gives it back when the step goes.
    void OwnRecord(void* copy, void (*release)(void* copy));

    EventInstanceHandle instance;
    const void* record = nullptr;  // the response record the step continues
    LockedKeyVector* values = nullptr;
    EventCompletion* completion = nullptr;
    uint8_t flag = 0;
    void* ownRecord = nullptr;
    void (*releaseOwnRecord)(void* copy) = nullptr;

    ~PendingInstanceStep() override;
};

// A start request that waits for the flush: the request (its values a copy of its own), the
// entity whose participant asked, the slot armed for its target, and whether that target
// resolved when the request was queued.
class PendingStart final : public PendingEventRequest {
public:
    static PendingStart* Create();
    void Destroy() override;

    StartRequest request;
    EntityHandle owner;
    EngineRequestSlot slot;
    uint8_t targetValid = 0;
    uint8_t ownsValues = 0;

    ~PendingStart() override;
};
