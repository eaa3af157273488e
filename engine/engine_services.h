#pragma once

// The engine-side services the game build makes and registers, each a small record that
// keeps what its set-up call was handed so a caller (and a test) can read it back; the
// engine's tracking scopes; the engine's identity object; and the queue of start requests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace EngineTracking {
// The innermost tracking scope id of this thread, or -1.
int32_t Current();
void Push(int32_t scope);
void Pop();
}  // namespace EngineTracking

// Service 20: a one-byte engine object.
struct EngineService20 {
    uint8_t setUp;
    static void SetUp(EngineService20* service);
};

// Services 15, 25 and 21: constructed, then set up inside a tracking scope.
struct EngineScopedService {
    int32_t constructedInScope;
    int32_t setUpCalls;
    static void SetUp(EngineScopedService* service);
};

// Service 19: the name-to-entity service.
using NamedEntityResolver = void* (*)(uint64_t nameKey);
using NamedEntityRecordFinder = void* (*)(void* out, uint64_t nameKey);
struct NameToEntityRecord {
    NamedEntityResolver resolve;
    NamedEntityRecordFinder find;
    int32_t capacity;
    int32_t recordSize;
};
struct EngineService19 {
    NameToEntityRecord record;
    bool initialised;
    static void Init(EngineService19* service, const NameToEntityRecord& record);
};

// Service 23.
struct EngineService23Record {
    int32_t first;
    int32_t second;
};
struct EngineService23 {
    EngineService23Record record;
    int32_t constructedInScope;
    bool initialised;
    bool answer;  // the yes/no question the start requests ask of it
    static void Init(EngineService23* service, const EngineService23Record& record);
};

// Services 22, 2 and 8: constructed only; 2 and 8 are started later in the build.
struct EngineStartableService {
    bool started;
    static void Start(EngineStartableService* service, bool on = true);
};

// Service 11 and its set-up record (fields in this order).
using EngineHandler = void (*)(void* context);
struct Service11SetUpRecord {
    EngineHandler handlers[3];
    void* object;
    uint8_t zero[16];
    uint32_t values[5];
    uint32_t levels[2];
    uint32_t zeroWord;
};
using Service11Slot = void (*)(void** out);
struct EngineService11 {
    Service11SetUpRecord record;
    int32_t initCount;
    bool started;
    Service11Slot slotA;
    Service11Slot slotB;
    static void Init(EngineService11* service, const Service11SetUpRecord& record);
    static bool IsReady(const EngineService11* service);
    static void MarkStarted(EngineService11* service);
    static void SetSlots(EngineService11* service, Service11Slot a, Service11Slot b);
};

// Service 9: records of two sizes, all empty.
struct EngineService9 {
    uint8_t recordsA[128][80];
    uint8_t recordsB[704][40];
    bool started;
};

// Service 17: the animation service and its two callbacks.
using AnimationCallback = void (*)(uint64_t key, void* record);
struct EngineService17 {
    int32_t setUpCalls;
    AnimationCallback dispatch;
    AnimationCallback query;
    static void SetUp(EngineService17* service);
    static void SetCallbacks(EngineService17* service, AnimationCallback dispatch, AnimationCallback query);
};

// Service 26: 128 records of 24 bytes, a count and a flag.
struct EngineService26 {
    uint8_t records[128][24];
    int32_t count;
    uint8_t flag;
    int32_t setUpCalls;
};

// Service 18.
struct EngineService18 {
    int32_t setUpValue;
    static void SetUp(EngineService18* service, int32_t value);
};

// The engine's identity object: Open answers below 0 when no identity can be had.
namespace EngineIdentity {
int32_t Open(int32_t mode, bool flag);
const char* Text();
void SetAnswerForTests(int32_t answer, const char* text);
}  // namespace EngineIdentity

// Start requests: made from a kind (1 or 2) and a name, with a flag byte and a callback.
using StartRequestCallback = void (*)();
struct StartRequest {
    uint8_t kind;
    uint8_t flags;
    char name[64];
    StartRequestCallback callback;
};
struct StartRequestQueue {
    std::vector<StartRequest> requests;
    int32_t batchCount;

    static StartRequest Make(uint8_t kind, const char* name);
    static void Push(StartRequestQueue* queue, const StartRequest& request);
    static void PushBatch(StartRequestQueue* queue, const StartRequest* requests, size_t count);
};
// The process-wide queue; Reset empties it (null until the first Reset or Get).
StartRequestQueue* GetStartRequestQueue();
void ResetStartRequestQueue();
