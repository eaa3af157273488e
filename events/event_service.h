#pragma once

// The event service (service 14) as the game build sets it up, its state record, entity
// family B's request handlers for service 11, and service 13.

#include <cstddef>
#include <cstdint>

#include "engine/core/phase_result.h"

struct JobCounter;
class EventContext;
struct SortedKeyVector;

// What a raise tells its caller at the end: the event's key and whether it was raised.
struct EventCompletion {
    uint64_t key;
    uint8_t signalled;
    uint8_t raised;

    static void Signal(EventCompletion* completion, uint64_t key, bool raised);
};

// One event the service raised: its key, its roles and the number of extra values.
struct RaisedEvent {
    uint64_t key;
    uint32_t roleCount;
    uint64_t roleKeys[7];
    uint64_t roleIds[7];
    uint64_t extraValueCount;
    int32_t flag;
};

constexpr int32_t kEventServiceId = 14;
constexpr int32_t kService13Id = 13;
constexpr int32_t kEventStateAlreadyStarted = 0xcf10000;

struct EventServiceState {
    uint8_t flags;  // bit 0: started
    int32_t counter;
    int32_t index;
};

struct EventService {
    static constexpr int32_t kStorageRegion = 65;
    static constexpr uint64_t kNameListKeys[2] = {0xc00b1626cbfccbe6, 0xc6fd06e2fbbc83ea};

    uint64_t keys[4];
    size_t storageBytes;
    int32_t nameCount;
    const char* const* names;
    static constexpr int32_t kRaisedKept = 16;
    RaisedEvent raised[kRaisedKept];  // the latest raises, oldest overwritten first
    uint64_t raisedCount;             // every raise since set-up

    // Once per process: sets the keys, sizes the storage from region 65 and registers service 14.
    static void SetUp();
    // Already started: {0xcf10000, null}; otherwise clears the counter, sets bit 0, stores -1.
    static PhaseResult* InitState(EventServiceState* state, PhaseResult* out);
    // Once per process: keeps the name list registered under the two keys when it has names.
    static void LoadNameList();
    static EventService* Get();
    static void ResetForTests();
    // Phase 3: the engine routine of the frame, unless the engine byte is set.
    static void FrameStep(EventService* service);
    // Phase 4: applies or raises each queued request, empties the queue, then runs the
    // delayed requests.
    static void LateStep();
    // Starts the event flush job once *prerequisite (when set) has finished; *out receives the
    // job's counter (null when nothing was started).
    static JobCounter** StartFlush(EventService* service, JobCounter** out, JobCounter** prerequisite);
    // Flush jobs that ran to their end since the process started.
    static uint64_t FlushesCompleted();
    // Raises the event with the context's roles and the extra values; a context without roles
    // raises nothing. The completion, when given, is signalled with whether it was raised.
    static void RaiseFromContext(EventService* service, uint64_t eventKey, const EventContext* context,
                                 const SortedKeyVector* extraValues, EventCompletion* completion,
                                 int32_t flag);
    // The raise `back` raises ago (0 the latest), or null when the service keeps no such raise.
    static const RaisedEvent* GetRaised(const EventService* service, uint64_t back);
};

// The name list record the engine holds under EventService::kNameListKeys.
struct EventNameList {
    int32_t count;
    const char* const* names;
};

EventServiceState* GetEventServiceState();

namespace FamilyB {
void RequestHandlerA(void* context);
// Processes a request of service 11 (fetched first); counts the requests seen.
void RequestHandlerB(void* context);
int32_t RequestsSeen();
}  // namespace FamilyB

struct Service13 {
    static constexpr int32_t kMaxCapacity = 32;

    int32_t capacity;
    uint8_t table[128];

    static Service13* Construct(void* block);
    // Fails with code 1 when the engine's flag is clear; otherwise keeps min(capacity, 32).
    static PhaseResult* Init(Service13* service, PhaseResult* out, int32_t capacity, bool engineFlag);
};
