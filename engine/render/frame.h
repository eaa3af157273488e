#pragma once

// The engine's frame records: one record per frame index, kept for the last few frames,
// the engine's frame number and the per-frame fence; the frame markers, the frame pacing
// settings, the render-done counter and the per-frame turnover of the paged heaps. Without
// a render side here, a frame's render is done when the frame hands it over.

#include <cstddef>
#include <cstdint>

#include "engine/render/render_records.h"
#include "engine/render/view.h"

class Allocator;
struct JobCounter;
struct TextTarget;

// One memory category of a frame: a run of heap ids, their bytes in use, reserved and at
// their peak, and how many of them are registered and how many have a tracker.
struct FrameMemoryCategory {
    const char* name;
    uint64_t bytes[3];
    uint32_t counts[2];
};
constexpr int32_t kFrameMemoryCategoryCount = 10;

// What FrameRecord::RecordHeapUsage writes for one heap.
struct FrameHeapUsage {
    uint64_t bytesInUse;
    uint64_t bytesReserved;
    uint64_t peakBytesInUse;
};

struct FrameHeapStatistics {
    static constexpr int32_t kCapacity = 4;

    int32_t count;
    FrameHeapUsage heaps[kCapacity];
};

// One of the record's 25 bit sets.
struct FrameBitSet {
    static constexpr int32_t kWords = 256;  // 2048 bytes
    uint64_t words[kWords];
};
constexpr int32_t kFrameBitSetCount = 25;
constexpr int32_t kFrameTimingCategoryCount = 14;

// The snapshot's copies the render side reads of one view beside the view record.
constexpr int32_t kSnapshotViewCapacity = 4;
constexpr int32_t kViewEntryCapacity = 36;

struct PlayerCapture {
    uint64_t playerValue;
    Vec4 boneBlocks[2];
    int64_t elapsed;
    uint8_t kindByte;
    uint64_t timers[2];
    Vec4 point;
    float pointValue;
    float scaledValue;
    float settingsValue;
    Vec4 direction;
    float operationValues[2];
    int32_t stateValue;
    uint8_t linkedByte;
    Vec4 boxAxes[3];
    Vec4 boxCentre;
};

// What the render side reads of the frame's output configuration.
struct FrameOutputConfiguration {
    int32_t modeValue;  // 101 with the first output option, else 29
    uint32_t outputValues[2];
    uint64_t derivedOutput;
    uint32_t optionWords[3];
    uint8_t modeChanged;
    uint8_t reconfigure;
    uint8_t reconfigurePending;  // the engine's: a reconfiguration asked for and not yet applied
    uint8_t testHeld;
    int32_t testValue;
    int32_t valueA;
    int32_t modeB;
    int32_t engineValue;
    uint8_t optionByte;
    uint8_t applied;
};

struct FrameRecord {
    // Appends the heap's usage to the block; a full block keeps its first entries.
    static void RecordHeapUsage(const Allocator* heap, int32_t zero, FrameHeapStatistics* statistics);

    int64_t frameIndex;
    uint64_t startTicks;
    uint64_t waitBeginTicks;
    uint64_t waitEndTicks;
    uint64_t endTicks;
    uint64_t renderWaitBeginTicks;
    uint64_t renderWaitEndTicks;
    uint64_t renderTakenTicks;  // written by the render side: read them with LoadRenderStamp
    uint64_t renderDoneTicks;
    JobCounter* jobCounter;
    FrameHeapStatistics heapStatistics;
    bool settingsChanged;
    uint64_t frameId;
    void* perFrameRecord;  // the 64-byte record of the frame's first phase, or null
    uint8_t viewBytes[2];
    uint64_t requestValue;
    // Four timings (seconds) of each timing category 1 to 14 of the frame; row 0 is unused.
    float categoryTimings[kFrameTimingCategoryCount + 1][4];

    // ---- the render side: its job, its own heaps and its bit sets ----
    uint64_t renderJobStartTicks;
    uint64_t renderJobEndTicks;
    JobCounter* renderCounter;  // reaches 0 once the frame's render work has finished
    uint8_t serviceFourOff;
    // The frame's allocators, registered only while its render job runs: the first serves heaps
    // 77 and 80, the second 78, the third 82 and 84 in development mode.
    Allocator* frameHeaps[3];
    FrameBitSet frameBits[kFrameBitSetCount];
    FrameOutputConfiguration output;
    void* pendingObject;  // handed to the render side's pending step, which clears it
    void* optionalLists[2];
    uint8_t splitFlag;
    FocusRegionFields focus;

    // ---- the snapshot: what the render side reads instead of the live game ----
    FrameClockBlock clockBlocks[2];
    float clockFloats[2];
    float frameStep;  // service 1's game step of the frame; 0 while paused
    float viewTimeStep;
    uint8_t paused;
    void* extraPayload;
    uint8_t extraPresent;
    Vec4 viewHold;
    uint8_t viewHoldSet;
    RenderSettingsBlock* frameSettings;
    uint8_t noInterpolation;
    ViewOptionsRecord* viewOptions;
    RenderViewOptions* viewValues;
    void* fixedBlocks[2];
    uint32_t detailValue;
    uint32_t outputModeBits;
    void* featureHandles[2];
    ViewRecord* frameView0;
    ViewRecord* frameView1;
    PostProcessRecord* postProcess;
    uint64_t frameTimeStamp;
    LightSlotRecord* lightSlots;
    Transform serviceTransforms[3];
    uint8_t serviceTransformsPresent;
    PlayerCapture player;
    uint32_t outputSize[2];
    uint64_t outputSizePair;
    float viewFloats[3];
    float viewFactor;
    uint8_t cameraContinuous;
    float cameraValue;
    uint8_t renderPathA;
    CameraPairRecord cameraPair;
    int32_t cameraCutCounter;
    uint8_t orientationBytes[2];
    float fieldOfViewRate;
    Vec4 environmentColours[2];
    LightingRecord* lighting[2];
    uint64_t engineRecordCopy;
    uint32_t clockValues[2];
    uint8_t clockByte;
    uint32_t qualityPair[2];
    int32_t extraShapeCount;
    ExtraShapeRecord* extraShapes;
    uint8_t extraShapesPresent;
    int32_t viewCount;
    int32_t viewValuesPerView[kSnapshotViewCapacity];
    int32_t lastViewValue;
    const void* registryEntry;
    float firstFactor;
    float colourTriple[3];
    Vec4 lightDirection;
    uint32_t detailCount;
    int32_t viewEntryCounts[kSnapshotViewCapacity];
    Vec4 viewEntries[kSnapshotViewCapacity][kViewEntryCapacity];
    int32_t itemCounts[2];
    void** itemLists[2];
    float stampValue;
    uint8_t stampSet;
    uint8_t pathBytes[8];  // B1 to B8
    uint8_t streamTestByte;
    uint8_t outputChanges[3];  // c1, c5, c6
    int32_t outputSlot;
    uint8_t serviceTwoByte;
    uint8_t byteTwo;
    uint8_t passByte;
    int32_t outputKind;  // 0 to 6
    uint8_t outputActive;
    uint8_t qualityBytes[2];
    int32_t presentationValue;
    uint64_t presentationResult;
    ScreenOutputRecord* outputRecord;
    uint64_t clockTriple[3];
    uint64_t clockTime;
    uint64_t frameTime;
    uint64_t frameMarker;
    uint64_t timerValue;
    uint8_t overlayPresent;
    uint8_t interfaceMain;
    uint8_t interfaceSecondary;
    uint8_t furtherBytes[7];  // E1 to E7
    int32_t passValue;
    uint8_t engineByte;
    int32_t renderMode;
    int32_t drawRequestCount;
    DrawRequestRecord* drawRequests;
    void* chosenObject;
    int32_t objectListCounts[2];
    void** objectLists[2];
    float recordFloats[2];  // the first is the output factor the render count compares
    int32_t adaptiveCount;
    uint64_t engineValues[2];
    uint8_t changeByte;
    uint8_t memoryByte;
    uint8_t outputBytes[2];
    float outputValueSet[5];
    ScreenOutputRecord secondOutput;
    uint8_t copiedEngineByte;
    uint8_t detailThree;
    uint8_t previousOverride;
    uint8_t serviceZeroOutput;
    int32_t highlightCount;
    HighlightEntry highlights[kHighlightCapacity];
    void* workerSetup;  // the render worker set-up's argument, in frame memory

    // ---- developer statistics ----
    TextTarget* textTarget;  // the frame's text target (GetFrameTextTarget)
    float statisticsBottom;  // below the statistics overlay's last line
    FrameMemoryCategory memoryCategories[kFrameMemoryCategoryCount];
    uint64_t pageManagerBytes[2];  // the main and second page managers' grouped bytes
};

constexpr int32_t kFrameRecordCount = 8;

// The record of frame `index` (cleared when the slot last held an older frame); null for
// a negative index.
FrameRecord* GetFrameRecord(int64_t index);
FrameRecord* GetCurrentFrameRecord();
void SetCurrentFrameRecord(FrameRecord* record);
// The record the render job works on, kept apart from the game side's current record: the
// render job of one frame runs while the game side makes the next.
FrameRecord* GetCurrentRenderRecord();
void SetCurrentRenderRecord(FrameRecord* record);

// The number of the frame being made: 0 until the first frame has ended.
int64_t GetFrameNumber();
// True once the frame's render work has finished; a frame never handed to the render side
// passes once the game side has ended it.
bool IsFrameFencePassed(int64_t frameNumber);

// The engine's last step of a frame: advances the frame number, and asks the program to
// quit once the frame limit of the engine settings has been reached.
void EngineFrameEndStep();

// The engine's second clock runs at its own frequency (ticks per second).
uint64_t GetTickFrequencyAlt();

// Two 16-bit state words the engine keeps for the frame snapshot.
extern uint16_t EngineStateWords[2];

// ---- render side ----

// The number of frames by which the render side may run behind the game side; 0 makes
// every frame wait for its own render. Engine initialisation sets it to 1.
extern int32_t FramePipelineDepth;

// Counts down by one as each frame's render finishes, from 1 before any frame: once frame f
// is rendered its value is -f, so waiting for it to reach -f waits for frame f's render.
JobCounter* GetRenderDoneCounter();
// The last frame the render side has finished, -1 before any.
int64_t GetRenderedFrame();
// The render side has taken the frame: stamps renderTakenTicks.
void TakeFrameForRender(FrameRecord* record);
// The render side has finished the frame: stamps renderDoneTicks and counts it rendered.
void CompleteFrameRender(FrameRecord* record);
// A stamp the render side writes, read from the game side (0 until it is written).
uint64_t LoadRenderStamp(const uint64_t& stamp);

// The engine's next-frame step: the game side has handed frame next - 1 over, and frame memory
// now takes the blocks of `next`.
void EngineNextFrameStep(FrameRecord* next);
// The last frame the game side handed to the render side, -1 before any.
int64_t GetHandedOverFrame();

// ---- frame markers ----

// Marker kinds handed to FrameMarkers::Mark.
constexpr int32_t kMarkBeforeInput = 6;
constexpr int32_t kMarkAfterInput = 0;
constexpr int32_t kMarkFrameEnd = 1;

// The engine's frame marker interface; it keeps the calls it was given so a caller can see them.
struct FrameMarkers {
    static constexpr int32_t kLogCapacity = 64;

    enum class Call : uint8_t { Mark, MarkPrevious, MarkTrigger, SetFrameInfo };
    struct Entry {
        Call call;
        uint64_t frameId;
        int32_t value;  // the kind, the frame number or 0
        uint8_t flag;
    };

    void Mark(uint64_t frameId, int32_t kind);
    void MarkPrevious(uint64_t frameId);
    void MarkTrigger(uint64_t frameId);
    void SetFrameInfo(int32_t frameNumber, uint8_t flag);

    int32_t count;  // entries kept, the oldest dropped first
    Entry entries[kLogCapacity];
};
FrameMarkers* GetFrameMarkers();

// The engine input object's state of an input; bit 1 is set in a frame the input fired. The
// headless input reports the state SetEngineInputState last stored for one input (0 for
// every other input).
constexpr int32_t kFrameTriggerInput = 301;
uint32_t QueryEngineInputState(int32_t input, int32_t argument);
void SetEngineInputState(int32_t input, uint32_t state);

// ---- frame pacing settings of the engine ----

struct FramePacingSettings {
    uint8_t frameLimiterOn = 1;
    uint8_t refreshFloorOn = 0;
    uint8_t latencyWaitOff = 0;
    uint8_t latencyWaitOn = 0;
    float latencyBudget = 0.0f;
    float latencyMargin = 0.0f;  // milliseconds
    double snapRate = 60.0;      // frames per second
    uint8_t displayActive = 0;   // the display test of the refresh floor
};
FramePacingSettings& GetFramePacingSettings();

// The refresh rate of the headless display, frames per second.
double GetRefreshRate();

// The engine settings the diagnostic sweep changes one at a time.
struct SweepSettings {
    uint8_t sweepSettingA;
    uint8_t sweepSettingB;
    uint8_t sweepSettingC;
    uint8_t sweepSettingD;
    uint8_t sweepSettingE;
    uint8_t sweepSettingF;
    uint8_t sweepSettingG;
    uint8_t sweepSettingH;
    uint8_t sweepSettingI;
    uint8_t sweepSettingJ;
    uint8_t engineSwitch;
    uint8_t objectSwitch;
};
SweepSettings& GetSweepSettings();
void SetEngineSwitch(bool on);
void SetObjectSwitch(void* object, bool on, int32_t zero);

// ---- paged heap turnover ----

struct HeapTurnover {
    int32_t heapId;
    bool paused;
    uint64_t nextFrame;
};

namespace HeapRegistry {

// Turns the heap under *id over to frame `nextFrame` (a heap without one is skipped);
// `paused` says the game step of the ending frame was zero.
void EndFrame(const int32_t* id, bool paused, uint64_t nextFrame);

}  // namespace HeapRegistry

// The turnovers made since the last reset, the newest last (at most kHeapTurnoverLogCapacity).
constexpr int32_t kHeapTurnoverLogCapacity = 16;
int32_t GetHeapTurnoverCount();
const HeapTurnover* GetHeapTurnovers();

// ---- frame bracket (service 29) and the frame-mode object ----

constexpr int32_t kFrameBracketServiceId = 29;

// Service 29 opens and closes every frame; it counts both so a caller can see they pair up.
struct FrameBracketService {
    static void Begin(FrameBracketService* service);
    static void End(FrameBracketService* service);

    int64_t begun;
    int64_t ended;
    bool open;
};

// The engine object that the frame job tells the frame's mode (0, 1 or 2).
struct FrameModeObject {
    int32_t mode;
    int64_t sets;
};
FrameModeObject* GetFrameModeObject();
void SetFrameMode(FrameModeObject* object, int32_t mode);

// ---- the frame driver ----

// The frame driver's global engine table: set up at engine initialisation, stopped at
// shutdown. Stopping a table that was never set up does nothing.
struct FrameDriverTable {
    bool set;
    int32_t setUps;
    int32_t stops;
};
FrameDriverTable* GetFrameDriverTable();
void SetUpFrameDriverTable(FrameDriverTable* table);
void StopFrameDriverTable(FrameDriverTable* table);

// ---- render frame begin ----

// The engine's frame timing record of one engine scope id, stamped with a frame number.
struct FrameTimingRecord {
    int32_t scopeId;
    int64_t frameNumber;
};
// The timing record of scope id 116 or 117; null for other ids.
FrameTimingRecord* FetchFrameTimingRecord(int32_t scopeId);

// What the render side's frame begin did, as the engine keeps it.
struct RenderFrameBeginState {
    int64_t renderRecordSteps;
    int64_t counters[2];
    uint64_t lastArguments[2];
    int64_t debugSteps;
    FrameTimingRecord* timing[2];
};
RenderFrameBeginState& GetRenderFrameBeginState();

// ---- render workers ----

// The engine's render context that render workers are registered with. Headless it keeps
// what it was handed: each worker buffer's initialisation, each state's registration and
// each (worker, node) pairing in call order.
struct RenderWorkerContext {
    static constexpr int32_t kMaxEntries = 256;

    struct BufferInit {
        void* buffer;
        uint64_t renderValue;
        int32_t index;
    };
    struct NodeAdd {
        int32_t worker;
        const void* node;
    };

    BufferInit buffers[kMaxEntries];
    int32_t bufferCount;
    void* registered[kMaxEntries];
    uint64_t stateSettings[kMaxEntries];
    int32_t registeredCount;
    NodeAdd adds[kMaxEntries];
    int32_t addCount;  // further pairings are counted here but not kept
};
void InitialiseRenderWorkerBuffer(RenderWorkerContext* context, void* buffer, uint64_t renderValue,
                                  int32_t index);
void SetUpRenderWorkerState(RenderWorkerContext* context, void* state, uint64_t settings);
void RegisterRenderWorker(RenderWorkerContext* context, void* state);
void AddRenderNode(RenderWorkerContext* context, int32_t worker, const void* node);

// ---- small engine objects ----

// An engine object initialised with a size of 96 bytes and an argument; the heap-116 kind
// also gets a 96-byte value copied into its data.
struct EngineDataObject {
    static constexpr uint32_t kDataSize = 96;
    static constexpr size_t kAlignment = 256;

    static EngineDataObject* Construct(void* block);
    static void Init(EngineDataObject* object, uint32_t size, uint64_t argument);

    uint32_t constructed;
    uint32_t size;
    uint64_t argument;
    uint8_t data[kDataSize];
};

// A request posted to the engine's object queue instead of building the object at once.
struct EngineObjectRequest {
    int32_t heapId;
    int32_t kind;
    uint64_t value;
    uint8_t record[24];
};
void PostEngineObjectRequest(const EngineObjectRequest& request);
int32_t GetEngineObjectRequestCount();
const EngineObjectRequest* GetEngineObjectRequests();

// Frame records, frame number, markers, pacing, sweep settings, the render counter and the
// turnover log back to their start values.
void ResetFramesForTests();
