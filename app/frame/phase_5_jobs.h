#pragma once

// The jobs and direct calls of frame phase 5: the small engine jobs, the option flags job,
// the event flush job, and the danger trigger with the key set it counts related entities in.

#include <atomic>
#include <cstdint>

#include "engine/sync/sync.h"

class Allocator;

// ---- the presentation routines phase 5 calls ----

// Guards the read of the engine's latest finished frame record.
extern Mutex FrameRecordMutex;
// Set: the developer passes draw the camera-ray probe.
extern uint8_t CameraRayProbeSwitch;
// Kicks the eight presentation jobs, waits for them all, then draws the developer passes (in
// development mode) and runs the statistics job.
void RunPhase5EngineJobs(uint8_t flag);
void Phase5StatisticsJob(uint64_t argument);
void DrawDebugPasses(uint8_t flag, void* textTarget);
// Walks service 19's typed objects with DrawTypedObject, then draws the player character's
// debug text.
void DrawTypedWorldObjects(uint8_t flag);
// The object's debug views by its kind: the first for kind A, the second for kind B, its name
// drawn at its position for kind C. Always true: the walk goes on.
class WorldEntity;
bool DrawTypedObject(WorldEntity* object, void* textTarget);
constexpr uint64_t kTypedObjectKindA = 0x0d7e9255c57e6981;
constexpr uint64_t kTypedObjectKindB = 0xb7f3c49575b3d23b;
constexpr uint64_t kTypedObjectKindC = 0xedfbc65f2e40d9d1;
// Walks of the typed list and objects drawn since the last reset, for the run's summary.
struct TypedObjectWalkCounts {
    int64_t walks;
    int64_t objects;
};
TypedObjectWalkCounts GetTypedObjectWalkCounts();
void ResetTypedObjectWalkCounts();

// ---- KeySet: 64-bit keys, open addressing with robin-hood insertion ----

struct KeySetEntry {
    uint64_t hash;  // kKeySetEmpty in an empty slot
    uint64_t key;
    uint8_t flag;
};
constexpr uint64_t kKeySetEmpty = ~uint64_t{0} - 1;  // -2

struct KeySet {
    KeySetEntry* entries;
    uint64_t* occupied;  // one bit per slot, in 64-bit words
    uint32_t count;
    uint32_t capacity;
    Allocator* allocator;

    // Allocates `capacity` empty records and a zeroed bitset from the allocator (null takes
    // the engine's default); false, with nothing kept, when the allocation fails.
    static bool Init(KeySet* set, uint32_t capacity, Allocator* allocator);
    // Gives both blocks back to the allocator they came from.
    static void Release(KeySet* set);
    // The key's slot, existing or new; null when the set is full and the key is new.
    static KeySetEntry* Insert(KeySet* set, uint64_t key, uint8_t flag);
    // The key's slot, or null.
    static const KeySetEntry* Find(const KeySet* set, uint64_t key);
    static uint32_t HomeSlot(const KeySet* set, uint64_t hash);
    static uint32_t ProbeDistance(const KeySet* set, uint64_t hash, uint32_t slot);
    static bool IsOccupied(const KeySet* set, uint32_t slot);
};

// ---- the danger trigger ----

// The related entities above which the trigger is on.
extern uint32_t dangerThreshold;
// Seconds the trigger stays on after the count has fallen to the threshold or below.
constexpr float dangerHoldSeconds = 4.0f;
constexpr uint64_t kDangerSignal = 0x15c88b3069567052;
constexpr float kDangerSignalConstant = 1.0f;
constexpr uint16_t kDangerSignalValue = 31500;
constexpr int32_t kDangerKeySetSlots = 256;
constexpr uint8_t kDangerRelationLevel = 3;  // an item below this level makes an entity related

struct DangerTriggerState {
    uint64_t dangerSince;  // ticks
    uint8_t dangerState;
};
const DangerTriggerState& GetDangerTriggerState();
// Counts the tracked entities that are related to the player character, turns the trigger on
// at once above the threshold and off only after the hold time, and signals while it is on.
void RunDangerTrigger();
// Forgets both first-use values, so the next run sets them up again.
void ResetDangerTriggerForTests();

// ---- the small jobs of phase 5 ----

// What the engine side of each job did since the reset; the jobs run on the workers.
struct PhaseFiveJobRuns {
    std::atomic<int32_t> preDrawEngineJob;
    std::atomic<int32_t> preDebugEngineJob;
    std::atomic<int32_t> frameRequestEngineJob;
    std::atomic<uint64_t> frameRequestEngineJobArgument;
    std::atomic<int32_t> viewCountEngineJob;
    std::atomic<int32_t> viewCountEngineJobManyViews;  // runs that saw more than two views
    std::atomic<int32_t> dataServiceJob;
    std::atomic<int32_t> templateServiceJob;
    std::atomic<uint64_t> templateServiceArgument;
    std::atomic<int32_t> renderFlagsJob;
    std::atomic<int32_t> optionFlagsJob;
    std::atomic<int32_t> markerJob;
    std::atomic<int32_t> eventFlushJob;
};
PhaseFiveJobRuns& GetPhaseFiveJobRuns();
void ResetPhaseFiveJobRunsForTests();

// The option flags job's last ratio of the engine's two counts (0 while the second is 0).
extern float OptionFlagsRatio;
constexpr uint64_t kOptionFlagsKey = 0x8d0030f3358b990b;
constexpr uint64_t kOptionFlagsValueA = 0x4bd46ce920bca494;
constexpr uint64_t kOptionFlagsValueB = 0x54ffe4dbacbfc3a1;

// The engine's work that must end before the typed world objects are drawn.
void PreDrawEngineJob(uint64_t argument);
// The engine's work that must end before the eight presentation jobs are kicked.
void PreDebugEngineJob(uint64_t argument);
// The engine's work on the frame request, after the template service's job; the argument is the
// current frame record's request value.
void FrameRequestEngineJob(uint64_t value);
// The engine's work on a record that depends on whether more than two views are shown.
void ViewCountEngineJob(uint64_t argument);
void DataServiceJob(uint64_t argument);
void TemplateServiceJob(uint64_t value);
void RenderFlagsJob(uint64_t argument);
void OptionFlagsJob(uint64_t argument);
void FamilyAMarkerJob(uint64_t argument);
// Ends the previous flush, then starts the event service's flush after the character pass;
// its counter becomes EventFlushCounter.
void EventFlushJob(uint64_t argument);
