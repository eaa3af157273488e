#pragma once

// What the frame snapshot copies and asks of the engine, headless: the settings table, the
// view-options values, the render and view cameras, the lighting, environment, post-process,
// light-slot and output records, the per-frame lists (extra shapes, items, draw requests,
// objects and the per-view entries), and the switches, thresholds and queries its steps read.
// Only the game side's phase 6 reads it; tests and the engine's own steps fill it.

#include <cstdint>

#include "engine/render/render_records.h"
#include "engine/render/view.h"

class WorldEntity;

// A camera as the snapshot compares the render camera with the view camera.
struct SnapshotCamera {
    Vec4 directions[2];  // forward and up
    Vec4 position;
    float fieldOfView;
    float matrices[4][16];
    uint8_t flag;
};

// An extra record the engine keeps for one frame number.
struct ExtraFrameRecord {
    uint64_t frame;
    uint8_t payload[32];
};

// The per-frame lists the snapshot copies.
constexpr int32_t kSnapshotListCapacity = 64;
constexpr int32_t kSettingsTableCount = 4;

struct SnapshotSources {
    // ---- settings and view options ----
    RenderSettingsBlock settingsTable[kSettingsTableCount];
    int32_t settingsIndex;
    int32_t interpolationOption;  // 0 asks for no interpolation; 1 sets the state to 2
    int32_t interpolationState;
    uint8_t settingsByteCopy;
    ViewOptionsRecord viewOptions;
    RenderViewOptions viewValues;
    uint8_t fixedTable[64];
    uint8_t optionalTable[64];
    uint8_t optionalTablePresent;
    uint8_t debugBytes[3];
    // ---- output ----
    uint32_t outputModeQuery;
    uint32_t outputFormat;  // 240: no format restriction
    void* featureHandles[2];
    uint32_t outputState;
    int32_t outputGlobals[4];  // output value, stream state, output mode, no-interpolation
    uint8_t outputTest;
    int32_t outputTable[8];
    uint8_t qualityTest;
    uint8_t qualityOr;
    uint32_t qualityTable[kSettingsTableCount][2];
    ScreenOutputRecord outputRecords[2];
    int32_t outputRefreshes;
    // ---- time and the view ----
    float viewTimeFactor;
    float keptViewTimeStep;
    Vec4 viewHoldValue;  // the player motion the last frame left for the view hold
    uint8_t extraRecordMode;
    int32_t extraRecordCount;
    ExtraFrameRecord extraRecords[4];
    uint8_t viewModeGlobal;
    float specialViewValues[2];
    // ---- cameras ----
    SnapshotCamera renderCamera;
    SnapshotCamera viewCamera;
    float continuityThresholds[3];  // first direction, second direction, distance
    uint8_t cameraDebugBytes[7];
    float cameraValue;
    uint8_t fallbackTest;
    float positionW;
    int32_t cameraCutCounter;
    // ---- lighting, environment, post-process and light slots ----
    EnvironmentRecord environment[kSettingsTableCount];
    float environmentScale;
    float environmentOffset;
    LightingRecord lighting[2];
    PostProcessRecord postProcess;
    LightSlotRecord lightSlots[kLightSlotCount];
    Vec4 defaultLightDirection;
    float lightMinimum;
    // ---- lists ----
    uint8_t extraShapeSwitch;
    int32_t extraShapeCount;
    ExtraShapeRecord extraShapes[kSnapshotListCapacity];
    int32_t itemCounts[2];
    void* items[2][kSnapshotListCapacity];
    int32_t drawRequestCount;
    DrawRequestRecord drawRequests[kSnapshotListCapacity];
    int32_t drawRefreshes;
    int32_t objectCounts[2];
    void* objects[2][kSnapshotListCapacity];
    // The view query: the active views and their values, and each view's entries.
    uint8_t viewQueryBusy;
    int32_t activeViews;
    int32_t activeViewValues[4];
    int32_t viewEntryCounts[4];
    Vec4 viewEntries[4][36];
    int32_t viewSteps;
    // ---- render-path tests ----
    float pathThresholds[2];
    uint8_t settingsTest;
    uint8_t streamTest;
    int32_t stateFlagUpdates;
    uint8_t stateFollowUpFlag;
    // ---- the interface ----
    uint8_t hideByte;
    uint8_t quietByte;
    uint8_t interfaceOffByte;
    uint8_t interfaceTest;
    uint8_t interfaceDebug;
    // ---- further bytes ----
    uint8_t recordFlag;
    uint8_t recordTest;
    uint8_t engineFlags[3];
    uint8_t engineCounters[4];
    float timeLimit;
    uint8_t refreshTest;
    uint8_t objectByte;
    uint8_t objectPresent;
    uint8_t engineByte;
    int32_t frameObjectSteps;
    int32_t objectSteps;
    float recordFloats[2];
    float recordScales[2];
    uint64_t engineValues[2];
    uint8_t environmentByte;
    Vec4 viewGlobals[2];  // position and direction
    int32_t changeSteps;
    uint64_t memoryTime;
    Vec4 memoryVector;
    float memoryValue;
    uint8_t outputEngineBytes[3];
    uint8_t captureMode;
    uint8_t warningByte;
    int32_t warnings;
    int32_t captureSteps;
    int32_t overlayCopies;
    uint8_t allocatorReport;
    int32_t allocatorReports;
    uint64_t presentationAnswer;
    uint64_t clockTriple[3];
    uint64_t timerValue;
    uint8_t overlayQuery;
    // ---- output capability ----
    uint8_t capabilityRefresh;
    uint8_t capabilityPresent;
    int32_t capabilityValue;
    uint8_t forcedOutput;
    uint8_t outputRestart;
    int32_t requestedMode;
    // ---- the player ----
    uint64_t playerQuery;
    int64_t defaultElapsed;
    uint8_t modelPresent;
    Vec4 modelPoint;
    float modelValue;
    uint8_t secondObjectPresent;
    float secondObjectValue;
    float scaleOffset;
    float scaleSpan;
    float scaleMaximum;
    float directionConstant;
    float playerOperationValues[2];
    int32_t playerStateValue;
    float cornerColour[4];  // the colour of the box's last corner, red, green, blue, alpha
    uint8_t highlightCarryOver;
};
SnapshotSources* GetSnapshotSources();

// What RefreshOutputCapability keeps between frames.
struct OutputCapability {
    uint8_t present;
    int32_t effectiveValue;
    uint8_t active;
    int32_t effectiveMode;
};
OutputCapability* GetOutputCapability();

// The engine's attached object lists that the snapshot marks one object of: each entry may
// hold an object, whose description carries its priority and a flag word.
struct MarkableDescription {
    uint32_t priority;
    uint32_t flags;
};
struct MarkableObject {
    MarkableDescription* description;
};
struct AttachedObjectList {
    static constexpr int32_t kCapacity = 8;

    int32_t count;
    MarkableObject* entries[kCapacity];
};
// The list of the entity, or null.
AttachedObjectList* FindAttachedObjectList(const WorldEntity* entity);
// False when the table is full; a null list takes the entity's list away.
bool SetAttachedObjectList(const WorldEntity* entity, AttachedObjectList* list);

// Sources, capability and lists back to their start values.
void ResetSnapshotSourcesForTests();
