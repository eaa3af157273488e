#pragma once

// The engine's own start, loop and stop calls that the program's main routine makes.
// Each keeps what a caller could observe; the main initialisation can be told to fail
// so that every start-up failure path can be exercised.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/phase_result.h"

// The graphics-resource failure: the engine could not create what it draws with.
constexpr int32_t kGraphicsResourceFailure = 0xcf10004;

// The settings the engine starts with: the game sets the first fields' defaults at static
// initialisation and the start-up data sets the rest before the record is handed over.
struct EngineStartSettings {
    int32_t mode;
    uint8_t byte0;
    uint8_t byte1;
    uint8_t byte2;
    float range;
    int32_t count;
    uint8_t byte3;
    float curve[6];
    uint64_t value64;
    int32_t value32;
    // Set from the start-up data.
    uint8_t dataByte0;
    int32_t dataValue0;
    uint64_t dataValue64;
    int32_t dataValue1;
    uint16_t dataValue16;
    uint8_t dataByte1;
    int32_t dataValue2;
};

using EngineBroadcastCallback = void (*)(int32_t value);
using EngineFlagsTextCallback = void (*)(uint32_t flags, char* out, size_t capacity);
using EngineKindNameCallback = const char* (*)(int32_t value);
using EngineKindRecordCallback = uint64_t (*)(int32_t value);
using EngineRoutine = void (*)();
using EngineDefinitionReader = void* (*)(void* record, const void* definition);

// The record the game hands the engine at its start, fields in the order the engine reads
// them. Texts are copied in; pointers stay the game's.
struct EngineStartRecord {
    void* engineSettings;
    void* optionsPage;
    void* menuRoot;
    void* engineObject;
    void* menuSecond;
    void* unused0;
    uint8_t zeros[16];
    void* engineObjectsA[2];
    void* unused1;
    void* engineObjectsB[2];
    EngineStartSettings* startSettings;
    void* developerRecord;
    int32_t valuesA[6];
    uint8_t programConstant[16];
    int32_t valuesB[6];
    uint32_t version;
    uint32_t identifier;
    const char* firstText;
    const char* secondText;
    uint8_t one;
    uint8_t developerSwitch;
    uint16_t zero16;
    uint8_t zero8;
    uint8_t launcherFlag;
    char firstTextBuffer[64];
    uint8_t titleFlag;
    char titleText[128];
    uint8_t trailingByte;
    char secondTextBuffer[64];
    uint64_t allOnes;
    uint64_t key;
    uint64_t zeroWords[2];
    EngineBroadcastCallback broadcast;
    EngineDefinitionReader definitionFieldReader;
    EngineRoutine engineRoutine;
    EngineFlagsTextCallback flagsToText;
    EngineKindNameCallback nameOfKindC;
    EngineKindNameCallback nameOfKindB;
    EngineKindNameCallback nameOfKindA;
    EngineKindRecordCallback recordOfKind;
};

// The engine's limits, handed over after its set-up calls.
struct EngineLimitsRecord {
    uint32_t values[8];
    uint8_t packagedData;
    uint8_t zeros[3];
};

// The engine's process-wide objects the start-up record points the engine back at.
enum class EngineProcessObject : int32_t { kStart, kFirstA, kSecondA, kFirstB, kSecondB, kCount };

// The engine calls of the game's start whose work is the engine's own. Each is recorded in
// arrival order with the heap that was current, so the sequence and its heaps can be checked.
enum class EngineStartCall : int32_t {
    kBeforeStartRecord,
    kAfterStartRecord,
    kPackagedData,
    kLocalRecord,
    kSetUpGroupA,  // made four times
    kGlobalSetUp,  // made once on each of four globals
    kSetUpGroupB,  // made seven times
    kDisplaySetUp,
    kUnpackagedData,
    kAfterLanguage,
    kFirstObjectOperation,
    kRoutinePair,
    kLateGlobalSetUp,  // made twice
    kDeveloperRecord,
    kBeforeBuild,
    kGlobalObjectBeforeBuild,
    kBeforeRenderContext,
};

struct EngineStartCallRecord {
    EngineStartCall call;
    int32_t heapId;  // -1: no heap pushed
};

// The users the game hands the render context to before the game build starts.
enum class RenderContextUser : int32_t { kFilterObject, kSecondCall, kSingleton, kCount };

// Engine pacing values the init jobs set when the application asks for fixed pacing.
struct EnginePacing {
    uint8_t variablePacing = 1;
    uint8_t fixedPacing = 0;
    float pacingScale = 0.0f;
    int32_t pacingLimit = 0;
    int32_t pacingRate = 0;
};

// The engine's render context, fetched while the game build is prepared.
struct EngineRenderContext {
    int32_t timesHanded;  // how many users were handed it
};

namespace EngineMain {

// Base initialisation with the command line: reads the engine switches, and makes SIGINT
// and SIGTERM ask the program to quit, as closing its window would.
void BaseInit(int32_t argumentCount, char** arguments);

// The three set-up calls of start-up, in order; each returns nothing.
void SetUpFirst();
void SetUpSecond();
void SetUpThird();
int32_t SetUpCallsMade();

// The main initialisation: {0, null} unless a failure was injected.
void Initialise(PhaseResult* out);
bool IsInitialised();
void SetInitialiseFailureForTests(int32_t code);  // 0: succeed

// The engine takes the start-up record (a copy is kept) and the limits record.
void Start(const EngineStartRecord& record);
bool IsStarted();
EngineStartRecord StartRecord();
void SetLimits(const EngineLimitsRecord& limits);
EngineLimitsRecord Limits();
// The engine's routine for the start-up record's routine slot; headless, it has nothing to do.
void EngineStartRoutine();

void* ProcessObject(EngineProcessObject which);
void Call(EngineStartCall call);
std::vector<EngineStartCallRecord> CallsMade();
// The view layout the engine set-up gives the first global object.
void SetViewLayout(int32_t a, int32_t b, int32_t c, int32_t d);
void GetViewLayout(int32_t out[4]);
// The routine the engine keeps in its routine slot.
void SetRoutineSlot(EngineRoutine routine);
EngineRoutine RoutineSlot();
// Set once the engine starts from packaged data.
void SetPendingByte();
bool PendingByte();
// The engine's setter for bytes of the application state.
void SetStateByte(uint8_t* field, uint8_t value);
// Applies the engine settings preset of that name; headless, the engine keeps the name.
void ApplyPreset(const char* name);
std::string AppliedPreset();

EngineRenderContext* RenderContext();
void HandRenderContext(RenderContextUser user, EngineRenderContext* context);
EngineRenderContext* HandedRenderContext(RenderContextUser user);
// Written by the game under no lock: only the start-up thread touches it before the loop.
EnginePacing& Pacing();

// The engine's frame call made once the previous frame has rendered, before a display mode
// change is applied.
void FrameCallForDisplayChange();
int32_t DisplayChangeFrameCalls();

// The parallel loading the engine does while the game builds: each call counts, so the
// end of loading can check that all five ran.
void LoadStep(int32_t step);
int32_t LoadStepsDone();
void EndLoading();
bool IsLoadingEnded();

// The platform framework's engine callback.
void PlatformEventCallback();
int32_t PlatformEventCount();

void SetFrameSettings(int32_t first, int32_t second);
int32_t FrameSettingFirst();
int32_t FrameSettingSecond();
void SetUpFrameLoop(int32_t size);
int32_t FrameLoopSize();

void BindFileStorage(void* fileStorage, void* appState);
void* BoundFileStorage();
void* BoundAppState();
void SetOptionObject(void* appState);
void* OptionObject();

// A headless engine can always show its loading screen.
bool IsLoadingScreenAvailable();

// The configuration value the engine runs with; start-up records it across runs.
uint64_t CurrentConfigurationValue();
void SetConfigurationValueForTests(uint64_t value);

// The engine's current state key; false when there is no state object.
bool CurrentStateKey(uint64_t* out);
void SetStateKeyForTests(bool present, uint64_t key);

void LoopBegin();
void LoopIteration();
int64_t LoopIterations();

void Stop();
bool IsStopped();
void FinalCall();
bool FinalCallMade();

void ResetForTests();

}  // namespace EngineMain

// Mode 0 is the development mode, which gates developer features; mode 1 is a second
// memory mode. Both are off unless a test turns them on.
bool IsEngineModeOn(int32_t mode);
void SetEngineModeForTests(int32_t mode, bool on);
