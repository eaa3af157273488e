#pragma once

// Small records and routines of the frame loop: the debug colour conversion, the spawn settings
// record's start values, the render worker state reset and a few word-level helpers.

#include <cstdint>
#include <source_location>

#include "engine/render/hazard_table.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Simulation;
struct FrameRecord;
struct ComponentRefRecord;
struct ReleasableObject;
struct ViewRecord;

// Colour components are clamped to [0, kColorUnit] and scaled by kColorByteScale.
constexpr float kColorUnit = 1.0f;
constexpr float kColorByteScale = 255.0f;

// out[0..3] = red, green, blue, alpha of the colour (red, green, blue, alpha floats).
uint8_t* ColorToRGBA8(uint8_t* out, const float* colour);

struct SpawnIdPair {
    uint64_t value;
    uint32_t sub;
};

// The spawn settings record filled before a spawn.
struct SettingsWithTransform {
    static SettingsWithTransform* Init(SettingsWithTransform* record);

    SpawnIdPair ids[2];
    Vec4 vectors[3];
    float spawnRange;
    uint32_t rangePad;
    float spawnLimit;
    uint64_t words[2];
    float spawnScale;
    uint32_t scalePad;
    Vec4 extraVector;
    uint32_t extraValues[2];
    uint64_t extraWords[3];
    Vec4 secondVector;
    uint64_t secondWord;
    uint16_t shortValue;
    uint8_t byteValue;
    uint64_t lastWord;
    Transform spawnTransform;
    uint16_t tailShort;
    uint8_t tailByte;
    int32_t spawnIndex;
};

// The state a render worker keeps between frames.
struct RenderWorkerState {
    static constexpr int32_t kSlotCount = 32;

    struct Slot {
        uint8_t flag;
        uint16_t generation;
    };

    void* links[2];
    void* block;  // 2048 bytes from the render heap
    uint64_t firstWord;
    uint32_t useFields[2];
    void* link;
    uint32_t useCount;
    int32_t endMarker;
    int32_t markers[3];
    Slot slots[kSlotCount];
};

// Markers := -1, use fields and links cleared, the use count bumped, every slot freed with a new
// generation so stale references to it no longer match.
void ResetRenderWorker(RenderWorkerState* state);

uint32_t ClampU32(uint32_t value, uint32_t low, uint32_t high);

constexpr int32_t kBitsetWords = 36;  // 288 bytes
// out[i] = a[i] AND NOT b[i] over the 36 words.
void BitsetAndNot(uint64_t* out, const uint64_t* a, const uint64_t* b);

void SetLowHalfSentinel(uint32_t* out);

// As TicksToSeconds, with the engine's second tick frequency.
float TicksToSecondsAlt(uint64_t ticks);

// Copies the engine's two 16-bit state words into out[0..1].
void CopyStateWords(uint16_t* out);

// A guard over a mutex with the call site that took it.
struct ScopedNamedLock {
    // Unlocks the held mutex, once; a guard without one does nothing.
    static void Unlock(ScopedNamedLock* guard);

    Mutex* mutex;
    std::source_location site;
};

// A guard over the recursive global lock with the call site that took it.
struct GlobalLockGuard {
    // Unlocks the held lock, once; a guard without one does nothing.
    static void Unlock(GlobalLockGuard* guard);

    GlobalLock* lock;
    std::source_location site;
};

// Has the engine walk the members of (second set AND NOT first) AND NOT third of the simulation.
void WalkSetDifference(Simulation* simulation, void (*callback)(uint32_t member, void* context),
                       void* context);

// ---- render workers ----

struct EngineDataObject;
struct RenderWorkerContext;

// A node of the frame snapshot's node list; bit i of the mask (i modulo 32) hands the node to
// worker i.
struct RenderSnapshotNode {
    RenderSnapshotNode* next;
    uint32_t workerMask;
};

// What the render worker set-up reads and fills of the frame snapshot.
struct RenderWorkerSnapshot {
    static constexpr int32_t kMaxWorkers = 64;

    void* workerBuffers[kMaxWorkers];
    RenderWorkerState* workerStates[kMaxWorkers];
    RenderSnapshotNode* nodes;
    uint64_t settingsValue;
    uint64_t renderValue;      // the render record's value each buffer is initialised with
    const FrameRecord* frame;  // the record the workers render, handed to the callback
};

// Called once per worker state made: with the frame record the workers render, the worker's
// index, its state, the snapshot's settings value and the worker's block as floats to fill.
using RenderWorkerCallback = void (*)(const FrameRecord* frame, int32_t worker, void* state,
                                      uint64_t settings, float* out);

struct RenderWorkerSetup {
    RenderWorkerSnapshot* snapshot;
    int32_t workerCount;
    RenderWorkerContext* context;
    RenderWorkerCallback callback;  // may be null
};

constexpr int32_t kRenderWorkerHeapId = 85;
constexpr size_t kRenderWorkerBufferBytes = 10256;
constexpr size_t kRenderWorkerStateBytes = 5056;
constexpr size_t kRenderWorkerBlockBytes = 2048;

// Job entry; the argument is the address of a RenderWorkerSetup. Makes each worker's buffer and
// state from the render heap and hands every snapshot node to the workers its mask names. A
// worker whose memory cannot be had is left out (its table entries stay null).
void RenderWorkerSetupJob(uint64_t setupRecord);
// Gives back what RenderWorkerSetupJob allocated for `workerCount` workers and clears the table.
void ReleaseRenderWorkers(RenderWorkerSnapshot* snapshot, int32_t workerCount);

// ---- small engine objects ----

// A 96-byte engine object from the heap under *heapId (alignment 256), built and initialised
// with (96, argument); null when the allocation fails.
EngineDataObject* MakeEngineObject(const int32_t* heapId, uint64_t argument);
// The same with a 96-byte value copied into the object's data. Heap 116 is an engine scope
// outside the heap registry, so this kind comes from the current heap.
EngineDataObject* MakeEngineObjectWithValue(uint64_t argument, const uint8_t* value);
// The queued kind: posts (heap id, 36, value, record) to the engine's object queue.
void PostEngineObject(int32_t heapId, uint64_t value, const uint8_t* record24);
// Frees an object made by MakeEngineObject from the same heap.
void ReleaseEngineObject(EngineDataObject* object, const int32_t* heapId);

// ---- per-frame callbacks and the shutdown steps ----

// The render side's frame begin: steps the render record, stamps the timing records of engine
// scopes 116 and 117 with the frame number, clears the engine's two counters, hands the two
// arguments on and, in the development mode unless service 0's byte is set, runs the debug steps.
void RenderFrameBeginCallback(uint64_t first, uint64_t second);

// The engine's frame driver: set up at engine initialisation, stopped at shutdown.
void SetUpFrameDriver();
void StopFrameDriverObject();

// The render submission record the render side keeps its engine resources in.
struct RenderSubmission {
    static constexpr int32_t kMaxResources = 16;

    void* resources[kMaxResources];  // blocks of heap 109
    size_t resourceBytes[kMaxResources];
    int32_t resourceCount;
    bool released;
};
constexpr int32_t kRenderSubmissionHeapId = 109;
// The process-wide record; null until the render side makes one.
RenderSubmission* GetRenderSubmission();
void SetRenderSubmission(RenderSubmission* record);
// Shutdown: with heap 109 current, frees the record's resources, then resets the heap scope
// and releases the record. A null record does nothing.
void ReleaseRenderSubmission(RenderSubmission* record);

// ---- callbacks the render job, the snapshot and the heap set-up register ----

constexpr uint64_t kSecondaryViewPassKey = 0xe6c8713920c7919a;
// The render job's step: every view's engine step, then the call on the secondary view pass.
void RenderJobStepCallback();
void RegisterRenderJobStep();

// Hands each live component the record references to the engine's component step; stale and
// empty references are skipped.
void ComponentWalkCallback(const ComponentRefRecord* record);
void RegisterComponentWalk();

// The object release callbacks, run in this order when the engine lets go of an object:
// the handle leaves both handle sets; the object leaves the first two object sets and, while
// the engine's late-sets byte is clear, the last two; with that byte set the last two go here.
void ReleaseObjectHandle(ReleasableObject* object);
void RemoveObjectFromSets(ReleasableObject* object);
void RemoveObjectFromLateSets(ReleasableObject* object);
void RegisterObjectReleaseCallbacks();

// ---- developer helpers without a caller in the frame ----

struct SelectedEntityDebugRecord {
    EntityHandle entity;
};
// Hands the entity's debug component and view 0's position (views[0]) to the engine's debug
// step, unless the developer selection is not empty and leaves this entity out. Nothing for a
// stale handle or an entity without a debug component.
void DrawSelectedEntityDebug(const SelectedEntityDebugRecord* record, const ViewRecord* views);

// Finds the run-length record of `key` and hands each run of non-zero bytes (start, length),
// up to the smaller of its two counts, to the engine. False when the table has no such record.
bool WalkRunLengths(uint64_t key);
