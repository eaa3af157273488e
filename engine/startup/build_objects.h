#pragma once

// Engine objects and settings that the game build and the world's frame jobs reach by role:
// the objects the build keeps in process-wide pointers, the output options and pending display
// changes, the query callback globals with the two reference resolvers behind them, and the
// per-frame state of the entity tick and the option flags. Headless, each keeps what a caller
// could observe.

#include <cstddef>
#include <cstdint>

#include "engine/render/view.h"

// ---- objects of the game build ----

// A small engine object the build allocates, zero-fills and constructs in place.
struct EngineBuildObject {
    static EngineBuildObject* Construct(void* block, uint32_t kind);

    uint32_t kind;
    uint32_t constructed;
    uint64_t words[6];
};

// The engine's table of 24 records, taken from heap 5 with alignment 128, all fields zero.
struct EngineBuildRecord {
    uint64_t words[4];
};
constexpr int32_t kEngineBuildRecordCount = 24;
constexpr size_t kEngineBuildRecordAlignment = 128;

// An engine object that a game routine hands one release call.
struct EngineReleasableObject {
    int32_t releaseCalls;
};
void ReleaseEngineObjectCall(EngineReleasableObject* object);

// ---- output options and display changes ----

struct EngineOutputOptions {
    uint8_t first;
    int32_t passedValue;  // the value last passed to the output call
    int32_t valueCalls;
};
EngineOutputOptions* GetEngineOutputOptions();
void PassEngineOutputValue(EngineOutputOptions* options, int32_t value);

// The engine's display changes, counted by kind; the keyed one keeps its key and value.
struct EngineDisplayState {
    static constexpr int32_t kKinds = 3;
    int32_t changes[kKinds];
    uint64_t lastKey;
    int32_t lastValue;
};
EngineDisplayState* GetEngineDisplayState();
void ApplyEngineDisplayChange(int32_t kind);
void ApplyEngineKeyedDisplayChange(uint64_t key, int32_t value);

// ---- query callback globals and reference resolvers ----

using TargetFlagTestFunction = bool (*)(uint64_t reference, uint64_t ignored, uint32_t x, uint32_t y);
using FrameBeginFunction = void (*)(uint64_t first, uint64_t second);
struct EngineQueryCallbacks {
    TargetFlagTestFunction targetFlagTest;
    FrameBeginFunction frameCallback;
};
EngineQueryCallbacks* GetEngineQueryCallbacks();

struct EngineTarget {
    uint8_t flag;
};
struct EngineReferencedObject {
    EngineTarget* target;  // null: the object has no target
};

// The first resolver turns a reference with two values into an object, the second an object
// into its target; each resolution is followed by the resolver's update.
namespace EngineReferences {
constexpr int32_t kCapacity = 16;
EngineReferencedObject* ResolveObject(uint64_t reference, uint32_t x, uint32_t y);
EngineTarget* ResolveTarget(EngineReferencedObject* object);
int32_t Updates();  // resolver updates made since the reset
// False when the table is full.
bool AddForTests(uint64_t reference, uint32_t x, uint32_t y, EngineReferencedObject* object);
void ResetForTests();
}  // namespace EngineReferences

// ---- the entity tick's engine state ----

struct EngineTickState {
    uint8_t tickGate;  // set: the tick starts with the gate's two steps
    int32_t gateSteps;
    uint16_t viewTable[2];  // the view step's entries: view 0 takes the first, the others the second
    int32_t viewSteps;
    int32_t afterWalkFirst;      // the first step after the walk
    int32_t afterWalkSecond[2];  // the second, by argument 0 or 1
    uint8_t secondViewByte;      // the query byte the frame record's second view byte takes
    uint8_t stepByte;            // the byte the last step of the tick is handed
    uint8_t record[48];          // the record the tick copies
    uint8_t recordCopy[48];      // the copy the tick handed on
    int32_t recordSteps;
    uint8_t lastStepByte;
    void* lastFrameRecord;
    ViewOptionsRecord viewOptions;
};
EngineTickState* GetEngineTickState();
// The view step: the view takes the table entry as its state value.
void EngineViewStep(ViewRecord* view, uint16_t entry);

// ---- the option flags ----

// The option the option flags job tests, and what its steps did in the last run.
struct EngineOptionFlags {
    uint64_t key;
    uint64_t value;
    uint8_t extraTest;     // set: the job's third step runs
    uint8_t lastSteps[3];  // the arguments of the last run's steps, in order
    int32_t lastStepCount;
    int32_t viewSteps;
    int32_t pairSteps;   // the step with (1, 2)
    uint32_t counts[2];  // the two counts whose ratio the job keeps
};
EngineOptionFlags* GetEngineOptionFlags();
bool EngineOptionIs(uint64_t key, uint64_t value);

// Every object above back to its start value.
void ResetBuildObjectsForTests();

// The three engine values the game build copies into the options page record.
uint32_t* GetEngineOptionPageValues();
