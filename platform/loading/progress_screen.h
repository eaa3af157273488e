#pragma once

// The progress screen: the entity that covers the loading of a level. Spawned with the record
// of the level to load, it switches the screen fade overlay on, runs its loading states while
// it reports a progress value that never falls, ends the overlay when the load is complete,
// hands over to the game once the engine is ready and removes itself.
//
// The states and the transition that names each (the operations each state runs):
//   TransitionA  Prepare       entry ResetLoadState; update PrepareStage, then K
//   TransitionB  Start         update StartOrWait: session not ready B (again), alternative
//                              start J, target busy C, else A; the screen starts here
//   TransitionC  Download      update WaitForDownload: nothing pending E or D
//   TransitionD  Stream        entry StartStreamingStage; update WaitForStream, then F
//   TransitionE  TargetCount   entry StartTargetLoad (I at once when done); update
//                              WaitForCount, then I
//   TransitionF  Record        entry StampStateClock; update WaitForRecord, then QueryTarget
//                              (the target registry, WaitForTargetQuery): A, or G for a
//                              failed record
//   TransitionG  Prompt        entry ShowPrompt; dismissed: TransitionFailed; exit LeavePromptState
//   TransitionH  FinalProgress entry StampAndPost; update WaitForFinalProgress: L or I
//   TransitionI  HandOver      entry the load is finished; update MarkAbortOnUnload, the
//                              hand-over (readiness bits, companion, 600-s abort), then L
//   TransitionJ  Leave         entry ReleaseCompanion, ClearLoadingPointer, StartOverlayTimer;
//                              update CheckSessionReady, whose base operation is LogAndLeave
//   TransitionK  Loading       entry the main loading entry, AnnounceTarget; update the main
//                              loading update: H, I or L
//   TransitionL  Fade          entry WaitForFade's; update WaitForFade, then J; exit
//                              EndOverlayState
//   TransitionFailed  Failed   entry AbortLoad

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/platform/load_services.h"
#include "engine/world/entity.h"
#include "engine/world/state_entity.h"
#include "engine/world/world.h"
#include "entities/base/registered_object.h"
#include "platform/loading/load_progress.h"

class FrameState;

constexpr uint64_t kProgressScreenType = 0x77bf18d13f1b76abull;
constexpr uint64_t kProgressScreenParentType = 0x275e8941632a9afaull;
constexpr uint32_t kProgressScreenFlags = 0x10000;
// Sent to a state: the screen's states stop.
constexpr uint64_t kProgressScreenStopMessage = 0xcaa82d18f46e4271ull;
// The companion shown while the game gets ready: told to start, then that the game takes over.
constexpr uint64_t kCompanionStartMessage = 0xd528ba0c66df2dfeull;
constexpr uint64_t kCompanionHandOverMessage = 0xaa2cd6178bea7d4eull;
constexpr uint64_t kLoadCompanionType = HashTypeName("LoadCompanion");
// Service 1's bits that must all be set before the hand-over.
constexpr uint32_t kHandOverReadyBits = 0x3320;
constexpr GameTime kHandOverLimit = GameTime{600} << 32;
// The named record told of every change of the screen pointer.
constexpr uint64_t kScreenPointerRecord = 0x96ee6fd2000659dfull;
// The named record's contents: the pointer it was last told and how often it was told.
struct ScreenPointerRecord {
    uint64_t pointer;
    int32_t notices;
};
// The application-state option query that shortens the minimum loading time.
constexpr uint64_t kShortLoadQuery = 0x1ce658ebd45d3a35ull;
// A developer start: this target, with the (8, 1) option, loads under the special id.
constexpr uint64_t kSpecialTarget = 0x815ec879c7ca6cdcull;
constexpr uint64_t kSpecialLoadId = 0x79fa64652f49b9cbull;

constexpr float kMinimumLoadSeconds = 1.0f;
constexpr size_t kFailureTextCapacity = 256;
constexpr int32_t kPulseSteps = 90;
constexpr float kDefaultScreenValue = 1.0f;
constexpr uint32_t kScreenFlags = 4352;
constexpr int32_t kRecordGiveUpUpdates = 2400;
constexpr int32_t kRecordLogInterval = 120;
constexpr float kDownloadPromptSeconds = 900.0f;
constexpr int32_t kDownloadPromptPending = 5;

// The spawn request of a progress screen.
struct ProgressScreenSpawnParams : SpawnParams {
    uint32_t words[4];
    LoadTarget* loadTarget;
    uint8_t alternativeStart;

    // Type kProgressScreenType with service 19's default owner, the four words cleared; the
    // target and the byte travel in the parameter set to the spawn-time initialise.
    static void Init(ProgressScreenSpawnParams* request, LoadTarget* target, bool alternativeStart);
};

class ProgressScreen : public StateEntity<RegisteredObject> {
public:
    static ClassDescriptor descriptor;

    ProgressScreen();
    ~ProgressScreen() override;

    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override;
    void HandleMessage(NamedMessage* message) override;

    float GetLoadProgress(float* secondary, float* total) const;
    float GetScreenValue() const;
    void SetScreenValue(float value);
    uint64_t GetScreenPointer() const;
    // Stores the pointer and tells the named record, when it exists.
    void SetScreenPointer(uint64_t pointer);
    uint32_t GetFlags() const { return kScreenFlags; }
    int32_t GetZero() const { return 0; }
    void ResetScreenValue();

    static void TransitionA(ProgressScreen* screen);
    static void TransitionB(ProgressScreen* screen);
    static void TransitionC(ProgressScreen* screen);
    static void TransitionD(ProgressScreen* screen);
    static void TransitionE(ProgressScreen* screen);
    static void TransitionF(ProgressScreen* screen);
    static void TransitionG(ProgressScreen* screen);
    static void TransitionH(ProgressScreen* screen, float seconds);
    static void TransitionI(ProgressScreen* screen, float seconds);
    static void TransitionJ(ProgressScreen* screen);
    // The maximum progress and the two normalised ratios the load starts from.
    static void TransitionK(ProgressScreen* screen, float maximum, float itemRatio, float byteRatio);
    static void TransitionL(ProgressScreen* screen, float seconds);
    // Keeps at most 255 characters of the message, then fails the load.
    static void TransitionFailed(ProgressScreen* screen, const char* message);

    // Switches the overlay off when it is this screen's (or when forced).
    static void EndOverlay(ProgressScreen* screen, bool force);
    // Ends the load: the overlay, the target's abort and the screen's removal.
    static void AbortLoad(ProgressScreen* screen);
    // Asks the streaming for the target's resource when the level data has it.
    static void RequestTargetResource(ProgressScreen* screen);

    FrameState* clockRecord = nullptr;
    uint8_t promptShown = 0;
    uint8_t loadFinished = 0;
    uint8_t alternativeStart = 0;
    GameTime overlayStartTime = 0;
    LoadTarget* loadTarget = nullptr;
    char failureText[kFailureTextCapacity] = {};
    uint8_t overlayActive = 0;
    GameTime loadStartTime = 0;
    LoadProgressBlock progress = {};
};

// The screen's initialisation after the base's: the overlay on, the first state requested.
SpawnResult* InitProgressScreen(ProgressScreen* screen, SpawnResult* out, const SpawnParameterSet* request);
void* CreateProgressScreen(void* argument, void* memory);

// 1 from a screen's construction to its destruction.
extern uint8_t progressScreenPresent;
// The live screen's handle.
extern EntityHandle progressScreenHandle;
// 0 off, 1 one pulse indicator, 2 two.
extern int32_t pulseMode;
extern int32_t pulseStep;
extern EntityHandle companionHandle;
// Set when making the companion failed: it is not tried again, and the pulse stands in for it.
extern uint8_t companionFailed;
extern float finishSeconds;
extern float screenValue;
extern uint64_t screenPointer;

bool IsModeObjectAlive();
// True while the handle resolves: the slot set, its entity set and the ids equal.
bool IsProgressScreenAlive();
// The live screen's load target, else null.
LoadTarget* GetProgressScreenTarget();
// The live screen's current state id, else 0.
uint64_t* GetProgressScreenStateId(uint64_t* out);
// The screen's share of the overlay's time before its companion is told the load ends; a
// negative value when no screen names one.
float GetProgressScreenDuration();

// The fallback for a companion that could not be made: one or two grey indicators pulsing
// once every 90 frames. Called once a frame.
void DrawPulse();

// Clears the globals of this unit; for tests.
void ResetProgressScreenGlobals();
