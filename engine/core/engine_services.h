#pragma once

// The engine-side services the game build makes and registers, each a small record that
// keeps what its set-up call was handed so a caller (and a test) can read it back; the
// engine's tracking scopes; the engine's identity object; and the queue of start requests.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/spatial/simulation.h"

struct PhaseResult;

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
// Service 15 also takes the world's callback at start-up.
using EngineServiceCallback = void (*)();
struct EngineScopedService {
    int32_t constructedInScope;
    int32_t setUpCalls;
    EngineServiceCallback callback;
    static void SetUp(EngineScopedService* service);
    static void RegisterCallback(EngineScopedService* service, EngineServiceCallback callback);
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
// The one object of service 19 carries both roles: the name-to-entity record and the stage
// world that the frame's simulation stages run over.
struct EngineService19 {
    SimulationWorld world;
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

// A 32-bit value the engine keeps under a 64-bit name hash.
struct EngineNamedValue {
    uint64_t nameHash;
    int32_t value;
};

// Services 22, 2 and 8: constructed only; 2 and 8 are started later in the build. Service 2
// also keeps named values, with a mode it reports and a switch that allows their restore.
struct EngineStartableService {
    static constexpr int32_t kNamedValueCapacity = 16;

    bool started;
    bool modeReported = false;
    bool restoreAllowed = false;
    uint8_t flagByte = 0;  // a flag the game reads once a frame
    int32_t namedValueCount = 0;
    EngineNamedValue namedValues[kNamedValueCapacity] = {};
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
    uint64_t steps;
    static void Init(EngineService11* service, const Service11SetUpRecord& record);
    static bool IsReady(const EngineService11* service);
    static void MarkStarted(EngineService11* service);
    static void SetSlots(EngineService11* service, Service11Slot a, Service11Slot b);
    // The per-frame step the camera presets are handed over in.
    static void Step(EngineService11* service);
};

// Service 9: records of two sizes, all empty.
struct EngineService9 {
    uint8_t recordsA[128][80];
    uint8_t recordsB[704][40];
    bool started;
};

// Service 17: the simulation the frame's stages run, with the animation callbacks.
using AnimationCallback = void (*)(uint64_t key, void* record);
struct EngineService17 {
    Simulation simulation;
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

// The engine's table of start entries. Entries are found by key hash, in a first search or
// in the second search (entries added with `second` set); starting one records the value.
struct EngineEntry {
    uint64_t key;
    bool second;
    int32_t starts;
    uint64_t lastValue;  // 0: started plainly
    bool keyed;          // the last start was given a key (which may hash to 0)
};
// The engine's start records: two entry keys, each with its value.
struct EngineStartRecords {
    uint64_t entryA;
    uint64_t valueA;
    uint64_t entryB;
    uint64_t valueB;
};
namespace EngineEntries {
void Add(uint64_t key, bool second = false);
EngineEntry* Find(uint64_t key, bool secondSearch);
void ResetTable();
int32_t TableResets();
void Start(EngineEntry* entry, uint64_t value);
// Starts the entry with a hashed key, whatever its value.
void StartKeyed(EngineEntry* entry, uint64_t key);
void NotifyStarted(EngineEntry* entry);
const EngineEntry* LastStarted();
EngineStartRecords* StartRecords();
// The default provider starts its entries with (key, count, two flags, a readiness test).
using ReadyTest = bool (*)();
bool HasDefaultProvider();
void SetDefaultProvider(bool present);
void StartDefault(uint64_t key, int32_t count, bool first, bool second, ReadyTest ready);
uint64_t LastDefaultKey();  // 0 when nothing started
ReadyTest LastDefaultReadyTest();
void ResetForTests();
}  // namespace EngineEntries

// The engine's type-filter object: the game registers its callback; for some values the
// callback asks the engine's current filter provider (none unless one was set).
using TypeFilterCallback = bool (*)(uint32_t value);
namespace EngineTypeFilter {
void SetCallback(TypeFilterCallback callback);
TypeFilterCallback Callback();
void SetProvider(TypeFilterCallback provider);
TypeFilterCallback Provider();
}  // namespace EngineTypeFilter

// The engine's service-13 flag, which the normal build requires (set unless a test clears it).
bool IsService13FlagSet();
void SetService13FlagForTests(bool set);

// The engine's bus object: named entries given small ids, and values set per id.
struct EngineBusEntry {
    char name[32];
    int32_t id;
    float value;
    float pair[2];
    bool hasValue;
    bool hasPair;
};
namespace EngineBus {
// Gives the named entry the id, adding the entry when the name is new.
void SetEntryId(const char* name, int32_t id);
// Values go to the entry with that id; an id no entry has takes nothing.
void SetFloat(int32_t id, float value);
void SetPair(int32_t id, float first, float second);
const EngineBusEntry* FindById(int32_t id);
const EngineBusEntry* FindByName(const char* name);
void ResetForTests();
}  // namespace EngineBus

// The engine's entries found by 64-bit key, to which the game binds its 32-bit values.
namespace EngineKeyedEntries {
void Add(uint64_t key);
// Binds the value to both entries, or to none unless both keys find one.
bool BindPair(uint64_t keyA, uint64_t keyB, uint32_t* value);
// Binds the value to the entry of the key; false (nothing bound) when no entry has it.
bool Bind(uint64_t key, uint32_t* value);
// The value bound to the key's entry, or null.
uint32_t* BoundValue(uint64_t key);
void ResetForTests();
}  // namespace EngineKeyedEntries

// The engine's named groups of start names; some members are the engine's own.
struct GroupMemberList {
    static constexpr size_t kPoolBytes = 2048;
    static constexpr int32_t kMaxEntries = 128;

    char pool[kPoolBytes];
    const char* entries[kMaxEntries];
    int32_t count;
};
namespace EngineGroups {
void AddMember(uint64_t groupKey, const char* member, bool engineOnly);
bool IsGroup(uint64_t key);
// Lists the members in the order they were added, engine-only ones only when asked; members
// that no longer fit the pool or the entry count are left out.
void ListMembers(uint64_t groupKey, bool includeEngineOnly, GroupMemberList* out);
void ResetForTests();
}  // namespace EngineGroups

// Service 6: the engine's knowledge of the names it has loaded, and its update step.
namespace EngineService6 {
bool Knows(uint64_t nameKey);
void Learn(uint64_t nameKey);
void Update(int32_t mode);
int32_t UpdateCount();
void ResetForTests();
}  // namespace EngineService6

// An engine setting: the sixteen-slot table gets one entry kind instead of two.
bool IsSingleEntrySettingOn();
void SetSingleEntrySetting(bool on);
void SetSingleEntrySettingForTests(bool on);

// The engine's slots for what the game hands it at start-up: the stimulus query, the four
// callback slots (the gameplay debug callback, the type-key match, then two engine routines)
// and the option value a forced option sets.
using StimulusQueryFunction = uint8_t (*)(uint64_t key, const float* position, void* out);
using GameplayDebugFunction = void* (*)(void* out, uint64_t key, void* object);
using TypeMatchFunction = bool (*)(uint64_t a, uint64_t b);
using EngineRoutine = void (*)();
struct EngineGameSlots {
    StimulusQueryFunction stimulusQuery;
    GameplayDebugFunction gameplayDebug;
    TypeMatchFunction typeMatch;
    EngineRoutine routines[2];
    int32_t optionValue;
};
EngineGameSlots* GetEngineGameSlots();
// Empties every slot.
void ResetEngineGameSlotsForTests();

// The engine's background preparation: a request with a size decides whether it runs; its
// steps fill a result record (a code of 0 or below is success).
namespace EnginePreparation {
bool Request(int32_t size);
void FirstStep(PhaseResult* out);
void SecondStep(PhaseResult* out);
int32_t StepsRun();  // first and second steps run since the reset
// The answer Request gives and the code FirstStep writes (true and 0 unless set).
void SetAnswersForTests(bool requestGranted, int32_t firstCode);
void ResetForTests();
}  // namespace EnginePreparation

// The render side's values the game captures at set-up.
namespace EngineRender {
// The first wait value of the render side's wait entries.
uint64_t FirstWaitValue();
}  // namespace EngineRender

struct JobCounter;

// The records of the engine's query passes: a segment in, its length and direction out.
struct SegmentQueryRecord {
    float from[3];
    float to[3];
    uint32_t filter;
    uint32_t tag;  // handed back with the result
    uint32_t reserved;
};
struct SegmentQueryResult {
    float length;
    float direction[3];  // unit length; zero for a segment of no length
    uint32_t tag;
};
static_assert(sizeof(SegmentQueryRecord) == 36 && sizeof(SegmentQueryResult) == 20);

// A compute pass program: one result record per input record.
using ComputeProgram = void (*)(const uint8_t* input, uint8_t* output, uint32_t count);
struct ComputePassObject {
    ComputeProgram program;
    uint32_t inputStride;
    uint32_t outputStride;
};

// The engine's two passes of the query batch, chosen by an engine switch. The first measures
// each record's segment, the second the same segment flattened onto the ground plane.
const ComputePassObject* GetQueryPassObject(bool second);
bool IsSecondQueryPassOn();
void SetSecondQueryPassForTests(bool on);

// A render wait entry: the render side waits for the value before it reuses the buffer.
struct RenderWaitEntry {
    uint64_t value;
    const void* buffer;
};

// The engine's command context, headless: it records one compute pass and, when submitted,
// runs the pass's program over the dispatched records, makes the recorded copy into its
// readback buffer and signals its counter, as a finished GPU submission would.
struct RenderCommandContext {
    static constexpr int32_t kMaxWaitEntries = 4;
    static constexpr int32_t kBufferStateCopySource = 2048;

    // Gives the context output and readback buffers of `bytes` each; false when out of memory.
    static bool CreateBuffers(RenderCommandContext* context, size_t bytes);
    static void ReleaseBuffers(RenderCommandContext* context);

    static void BeginPass(RenderCommandContext* context, uint64_t waitValue, void* frameRecord,
                          int32_t capacity, int32_t heapId, int32_t zero);
    static void SetPipeline(RenderCommandContext* context, const ComputePassObject* pass);
    static void BindInput(RenderCommandContext* context, const void* records, uint32_t stride,
                          uint32_t count);
    static void BindConstants(RenderCommandContext* context, const void* constants, size_t bytes);
    static void Dispatch(RenderCommandContext* context, uint32_t x, uint32_t y, uint32_t z);
    static void Transition(RenderCommandContext* context, int32_t from, int32_t to);
    static void CopyOutputToReadback(RenderCommandContext* context, size_t bytes);
    // A new counter that the context signals when its submitted work completes.
    static JobCounter* NewSignalCounter(RenderCommandContext* context);
    static void Submit(RenderCommandContext* context, uint8_t queue);
    static void AddWaitEntry(RenderCommandContext* context, uint64_t value, const void* buffer);

    uint8_t* outputBuffer;
    uint8_t* readbackBuffer;  // mapped: readable by the game once the work completed
    size_t bufferBytes;
    uint64_t waitValue;
    void* frameRecord;
    const ComputePassObject* pipeline;
    const void* input;
    uint32_t inputStride;
    uint32_t inputCount;
    const void* constants;
    size_t constantBytes;
    uint32_t groups[3];
    int32_t outputState;
    size_t copyBytes;
    JobCounter* signalCounter;
    int32_t submits;
    RenderWaitEntry waitEntries[kMaxWaitEntries];
    int32_t waitEntryCount;
};
