/*
 * Stores what the program's main routine tells the engine and hands it back through getters, most
 * of them reading or writing one shared state under a single mutex. The start-up, loop and stop
 * calls don't check that earlier ones ran, so their order is the caller's to keep. The loop
 * counter and the mode switches are atomics outside that mutex, while the render context and the
 * pacing values are reached directly through a pointer and a reference. Each loop iteration also
 * drives the application's frame questions.
 */
#include "engine/startup/engine_main.h"
#include "engine/platform/run_object.h"

#include <csignal>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "engine/core/quit.h"
#include "engine/data/settings.h"
#include "engine/memory/memory.h"
#include "engine/platform/os.h"
#include "engine/render/gpu.h"
#include "engine/world/app_questions.h"

namespace {

// The member defaults are the state before start-up. ResetForTests assigns a fresh object, so a
// field added here is reset without further code.
struct EngineState {
    int32_t setUpCalls = 0;
    bool initialised = false;
    // Above zero, Initialise leaves the engine uninitialised; zero or below counts as success.
    int32_t injectedFailure = 0;
    int32_t frameSettingFirst = 0;
    int32_t frameSettingSecond = 0;
    int32_t frameLoopSize = 0;
    void* fileStorage = nullptr;
    void* appState = nullptr;
    void* optionObject = nullptr;
    uint64_t configurationValue = 1;
    // Tells an absent key from a present key whose value is 0.
    bool hasStateKey = false;
    uint64_t stateKey = 0;
    bool stopped = false;
    bool finalCall = false;
    bool started = false;
    EngineStartRecord startRecord = {};
    EngineLimitsRecord limits = {};
    int32_t loadSteps = 0;
    bool loadingEnded = false;
    int32_t platformEvents = 0;
    std::vector<EngineStartCallRecord> calls;
    int32_t viewLayout[4] = {};
    EngineRoutine routineSlot = nullptr;
    bool pendingByte = false;
    EngineRenderContext* renderContextUsers[static_cast<int32_t>(RenderContextUser::kCount)] = {};
    EnginePacing pacing;
    int32_t displayChangeFrameCalls = 0;
    char appliedPreset[64] = {};  // a plain array keeps the state constant-initialised
};

// Not recursive: code holding it must not call an EngineMain function that locks it again.
std::mutex g_mutex;
EngineState g_state;
std::atomic<int64_t> g_loopIterations{0};
std::atomic<bool> g_engineModes[2] = {};
// Process-wide engine objects: only their addresses are handed out.
uint64_t g_processObjects[static_cast<int32_t>(EngineProcessObject::kCount)][4] = {};
EngineRenderContext g_renderContext = {};

// Only the lock-free quit flag is touched, which is safe inside a signal handler.
void OnQuitSignal(int) {
    RequestQuit();
}

// The empty mask blocks nothing beyond the signal being handled. With no SA_RESTART in the flags,
// a blocking system call may end with EINTR when a quit signal arrives.
void InstallQuitSignals() {
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

namespace EngineMain {

void BaseInit(int32_t argumentCount, char** arguments) {
    // Installed before any parsing, so an interrupt during the rest of this call already reaches
    // RequestQuit instead of ending the process by the default action.
    InstallQuitSignals();
    OsSetCommandLine(argumentCount, arguments);
    EngineSettings::ParseCommandLine(argumentCount, arguments);
    GpuAdapter::ParseCommandLine(argumentCount, arguments);
}

// Each set-up call stores its own position and does not increment, so SetUpCallsMade tells which
// was made last: calling just the third gives 3.
void SetUpFirst() {
    std::lock_guard lock(g_mutex);
    g_state.setUpCalls = 1;
}

void SetUpSecond() {
    std::lock_guard lock(g_mutex);
    g_state.setUpCalls = 2;
}

void SetUpThird() {
    std::lock_guard lock(g_mutex);
    g_state.setUpCalls = 3;
}

int32_t SetUpCallsMade() {
    std::lock_guard lock(g_mutex);
    return g_state.setUpCalls;
}

// With code 0 the result is {0, null} and the engine counts as initialised.
// kGraphicsResourceFailure is positive as an int32_t, so it is passed out in the result and leaves
// the flag false. A later call with the code back at 0 sets the flag.
void Initialise(PhaseResult* out) {
    std::lock_guard lock(g_mutex);
    *out = PhaseResult{g_state.injectedFailure, nullptr};
    g_state.initialised = g_state.injectedFailure <= 0;
}

bool IsInitialised() {
    std::lock_guard lock(g_mutex);
    return g_state.initialised;
}

void SetInitialiseFailureForTests(int32_t code) {
    std::lock_guard lock(g_mutex);
    g_state.injectedFailure = code;
}

// The mutex stays held while the run object is created, so nothing that creation runs may call
// back into a locking function such as IsStarted; it would deadlock.
void Start(const EngineStartRecord& record) {
    std::lock_guard lock(g_mutex);
    g_state.startRecord = record;
    g_state.started = true;
    // The measurement run lives from the engine's start on, made as the game's class.
    RunObject::Create();
}

bool IsStarted() {
    std::lock_guard lock(g_mutex);
    return g_state.started;
}

// The copy is shallow: firstText, startSettings and the other pointers still lead to the caller's
// memory, which has to outlive their use.
EngineStartRecord StartRecord() {
    std::lock_guard lock(g_mutex);
    return g_state.startRecord;
}

void SetLimits(const EngineLimitsRecord& limits) {
    std::lock_guard lock(g_mutex);
    g_state.limits = limits;
}

EngineLimitsRecord Limits() {
    std::lock_guard lock(g_mutex);
    return g_state.limits;
}

void EngineStartRoutine() {}

// kCount is the table's size and not an object: kSecondB gives index 4, the last entry, while
// kCount itself, 5, gives null.
void* ProcessObject(EngineProcessObject which) {
    const int32_t index = static_cast<int32_t>(which);
    if (index < 0 || index >= static_cast<int32_t>(EngineProcessObject::kCount)) return nullptr;
    return g_processObjects[index];
}

// Repeats are kept, so four kSetUpGroupA calls leave four records. Arrival order is the order in
// which callers get the lock, and the heap id is read before waiting for it.
void Call(EngineStartCall call) {
    const int32_t heapId = HeapScope::CurrentId();
    std::lock_guard lock(g_mutex);
    g_state.calls.push_back({call, heapId});
}

std::vector<EngineStartCallRecord> CallsMade() {
    std::lock_guard lock(g_mutex);
    return g_state.calls;
}

// The four values change under one lock, so GetViewLayout can't return a mix of an old and a new
// layout.
void SetViewLayout(int32_t a, int32_t b, int32_t c, int32_t d) {
    std::lock_guard lock(g_mutex);
    const int32_t layout[4] = {a, b, c, d};
    for (int32_t i = 0; i < 4; ++i) g_state.viewLayout[i] = layout[i];
}

void GetViewLayout(int32_t out[4]) {
    std::lock_guard lock(g_mutex);
    for (int32_t i = 0; i < 4; ++i) out[i] = g_state.viewLayout[i];
}

void SetRoutineSlot(EngineRoutine routine) {
    std::lock_guard lock(g_mutex);
    g_state.routineSlot = routine;
}

EngineRoutine RoutineSlot() {
    std::lock_guard lock(g_mutex);
    return g_state.routineSlot;
}

void SetPendingByte() {
    std::lock_guard lock(g_mutex);
    g_state.pendingByte = true;
}

bool PendingByte() {
    std::lock_guard lock(g_mutex);
    return g_state.pendingByte;
}

// Null is kept as an empty name, because %s needs a valid string. The buffer has 64 bytes, so at
// most 63 characters and the terminator fit: a 70-character name loses its last 7.
void ApplyPreset(const char* name) {
    std::lock_guard lock(g_mutex);
    std::snprintf(g_state.appliedPreset, sizeof(g_state.appliedPreset), "%s", name != nullptr ? name : "");
}

std::string AppliedPreset() {
    std::lock_guard lock(g_mutex);
    return g_state.appliedPreset;
}

// The byte belongs to the caller and lies outside the state here, so the mutex is not taken; a
// null field is ignored.
void SetStateByte(uint8_t* field, uint8_t value) {
    if (field != nullptr) *field = value;
}

EngineRenderContext* RenderContext() {
    return &g_renderContext;
}

// The slot keeps the user's latest context, while the count rises with each non-null hand-over,
// repeats included: handing one context to kFilterObject twice makes its timesHanded 2. Null
// empties the slot and counts nothing.
void HandRenderContext(RenderContextUser user, EngineRenderContext* context) {
    const int32_t index = static_cast<int32_t>(user);
    if (index < 0 || index >= static_cast<int32_t>(RenderContextUser::kCount)) return;
    std::lock_guard lock(g_mutex);
    g_state.renderContextUsers[index] = context;
    if (context != nullptr) ++context->timesHanded;
}

EngineRenderContext* HandedRenderContext(RenderContextUser user) {
    const int32_t index = static_cast<int32_t>(user);
    if (index < 0 || index >= static_cast<int32_t>(RenderContextUser::kCount)) return nullptr;
    std::lock_guard lock(g_mutex);
    return g_state.renderContextUsers[index];
}

// The reference stays valid across ResetForTests, which writes the defaults into this same object.
EnginePacing& Pacing() {
    return g_state.pacing;
}

void FrameCallForDisplayChange() {
    std::lock_guard lock(g_mutex);
    ++g_state.displayChangeFrameCalls;
}

int32_t DisplayChangeFrameCalls() {
    std::lock_guard lock(g_mutex);
    return g_state.displayChangeFrameCalls;
}

// The step number is ignored; the count is of calls, so running one step twice adds 2.
void LoadStep(int32_t) {
    std::lock_guard lock(g_mutex);
    ++g_state.loadSteps;
}

int32_t LoadStepsDone() {
    std::lock_guard lock(g_mutex);
    return g_state.loadSteps;
}

void EndLoading() {
    std::lock_guard lock(g_mutex);
    g_state.loadingEnded = true;
}

bool IsLoadingEnded() {
    std::lock_guard lock(g_mutex);
    return g_state.loadingEnded;
}

void PlatformEventCallback() {
    std::lock_guard lock(g_mutex);
    ++g_state.platformEvents;
}

int32_t PlatformEventCount() {
    std::lock_guard lock(g_mutex);
    return g_state.platformEvents;
}

void SetFrameSettings(int32_t first, int32_t second) {
    std::lock_guard lock(g_mutex);
    g_state.frameSettingFirst = first;
    g_state.frameSettingSecond = second;
}

int32_t FrameSettingFirst() {
    std::lock_guard lock(g_mutex);
    return g_state.frameSettingFirst;
}

int32_t FrameSettingSecond() {
    std::lock_guard lock(g_mutex);
    return g_state.frameSettingSecond;
}

void SetUpFrameLoop(int32_t size) {
    std::lock_guard lock(g_mutex);
    g_state.frameLoopSize = size;
}

int32_t FrameLoopSize() {
    std::lock_guard lock(g_mutex);
    return g_state.frameLoopSize;
}

void BindFileStorage(void* fileStorage, void* appState) {
    std::lock_guard lock(g_mutex);
    g_state.fileStorage = fileStorage;
    g_state.appState = appState;
}

void* BoundFileStorage() {
    std::lock_guard lock(g_mutex);
    return g_state.fileStorage;
}

void* BoundAppState() {
    std::lock_guard lock(g_mutex);
    return g_state.appState;
}

// Kept apart from the state given to BindFileStorage: this call leaves BoundAppState as it was.
void SetOptionObject(void* appState) {
    std::lock_guard lock(g_mutex);
    g_state.optionObject = appState;
}

void* OptionObject() {
    std::lock_guard lock(g_mutex);
    return g_state.optionObject;
}

bool IsLoadingScreenAvailable() {
    return true;
}

uint64_t CurrentConfigurationValue() {
    std::lock_guard lock(g_mutex);
    return g_state.configurationValue;
}

void SetConfigurationValueForTests(uint64_t value) {
    std::lock_guard lock(g_mutex);
    g_state.configurationValue = value;
}

// On false, out is left untouched, so test the result before reading it. A present key of 0 still
// returns true.
bool CurrentStateKey(uint64_t* out) {
    std::lock_guard lock(g_mutex);
    if (!g_state.hasStateKey) return false;
    *out = g_state.stateKey;
    return true;
}

void SetStateKeyForTests(bool present, uint64_t key) {
    std::lock_guard lock(g_mutex);
    g_state.hasStateKey = present;
    g_state.stateKey = key;
}

// Starting over here makes LoopIterations count from the latest loop's beginning.
void LoopBegin() {
    g_loopIterations.store(0);
}

// Each iteration the engine asks the application its frame questions.
void LoopIteration() {
    // Counted before the questions are asked, so code they run already sees this iteration: 1
    // during the first.
    g_loopIterations.fetch_add(1);
    AppQuestions::AskFrameQuestions();
}

int64_t LoopIterations() {
    return g_loopIterations.load();
}

void Stop() {
    std::lock_guard lock(g_mutex);
    g_state.stopped = true;
}

bool IsStopped() {
    std::lock_guard lock(g_mutex);
    return g_state.stopped;
}

void FinalCall() {
    std::lock_guard lock(g_mutex);
    g_state.finalCall = true;
}

bool FinalCallMade() {
    std::lock_guard lock(g_mutex);
    return g_state.finalCall;
}

// Pointers in the state, such as the bound file storage, are dropped and not freed, since the
// engine doesn't own them. AppQuestions::Reset runs with the mutex held, so it must not call back
// into a locking function here.
void ResetForTests() {
    std::lock_guard lock(g_mutex);
    g_state = EngineState{};
    g_renderContext = {};
    g_loopIterations.store(0);
    AppQuestions::Reset();
    for (std::atomic<bool>& mode : g_engineModes) mode.store(false);
}

}  // namespace EngineMain

// The range test comes first and short-circuits, so the array is read just for 0 and 1; another
// mode, such as 2 or -1, is off.
bool IsEngineModeOn(int32_t mode) {
    return mode >= 0 && mode < 2 && g_engineModes[mode].load();
}

void SetEngineModeForTests(int32_t mode, bool on) {
    if (mode >= 0 && mode < 2) g_engineModes[mode].store(on);
}
