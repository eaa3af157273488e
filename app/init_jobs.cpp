/*
 * Brings the engine up and builds the game in two stages, both run as jobs from RunInitJobs.
 * EngineInitJob goes first and alone: it fills the start record from the start-up configuration,
 * hands it to the engine, makes the set-up calls and registers the start-up data service. Only
 * when its result code is 0 do the game build and EngineLoadJob run side by side, each with a
 * result of its own. Atomic flags record how far the run has come. The listener list and the
 * naming functions at the end reach the engine as function pointers in the start record.
 */
#include "app/init_jobs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "app/app_create.h"
#include "app/app_main.h"
#include "app/frame/frame_record.h"
#include "app/frame/object_filter.h"
#include "app/game_main.h"
#include "app/platform_start.h"
#include "app/render/frame_handover.h"
#include "app/startup_config.h"
#include "app/window_thread.h"
#include "character/class/character_flags_text.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/quit.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/data/data_loader.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/menu/menu.h"
#include "engine/render/frame.h"
#include "engine/world/world_build.h"
#include "entities/appstate/app_state.h"
#include "entities/entity_type_tables.h"
#include "entities/types/effect_toggle_entity.h"
#include "options/definition_readers.h"
#include "options/option_pages.h"

namespace {

// Atomic, so other threads can ask for the state while the jobs run. AppInit sets this flag;
// RunInitJobs sets the two below.
std::atomic<bool> g_initialised{false};
std::atomic<bool> g_building{false};
std::atomic<bool> g_built{false};
// RegisterCompletionData constructs this object in place and passes its address to the service
// locator, so it has to outlive that registration.
StartupDataService g_startupData;

// HeapScope::Push takes the heap number by address, so the three heap numbers are named objects
// that last as long as the process.
const int32_t kEngineStartHeap = 5;
const int32_t kEngineLoadHeap = 90;
const int32_t kDeveloperHeap = 11;
constexpr int32_t kEngineStartService = 5;
constexpr int32_t kFixedPacingOption = 16;
constexpr int32_t kFixedPacingLimit = 1000;
constexpr int32_t kFixedPacingRate = 60;
constexpr int32_t kLanguageVersion = 1;
constexpr int32_t kCommandLineLanguageKind = 9;
constexpr int32_t kNamedPresetLevel = 9;
constexpr int32_t kViewLayout[4] = {27, 9, 27, 9};
constexpr uint8_t kInitQueue = 3;
constexpr uint64_t kAllWorkers = ~0ull;
constexpr uint32_t kGameMainFlags = 0x5;  // bits 0 and 2
constexpr int32_t kEngineLoadSteps = 5;

constexpr int32_t kValuesA[6] = {99, 69, 5, 37, 68, 68};
constexpr int32_t kValuesB[6] = {1, 1, 3, 1, 6, 3};
constexpr uint8_t kProgramConstant[16] = {0x67, 0x61, 0x6d, 0x65, 0x2d, 0x68, 0x65, 0x61,
                                          0x64, 0x6c, 0x65, 0x73, 0x73, 0x2d, 0x30, 0x31};
constexpr uint32_t kRecordVersion = 0x5acc;
constexpr uint64_t kRecordKey = 0xb0208fad3dded926ull;
constexpr uint32_t kEngineLimits[8] = {26000, 3000, 106, 1088, 192, 1700, 10912, 8030};

// Guards the list head and the next link of each entry in the list.
std::mutex g_listenerMutex;
EngineListener* g_listeners = nullptr;

// A member name written as 0x and hex digits is that key itself, as the data's key texts
// are, so the data can carry records' raw keys; every other name is hashed.
uint64_t HashKey(const char* text, size_t length) {
    // Two characters of prefix and at most sixteen hex digits, the most a 64-bit key can fill.
    // "0x1f" goes to the key parser; "0x" alone and a text of 19 characters are hashed like other
    // names.
    constexpr size_t kLongestKeyText = 18;
    if (length > 2 && length <= kLongestKeyText && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // ParseKeyText gets no length, so the name is copied and given its own terminator; the
        // array has one byte beyond the longest key text for it.
        char keyText[kLongestKeyText + 1];
        std::memcpy(keyText, text, length);
        keyText[length] = '\0';
        return WorldBuild::ParseKeyText(keyText);
    }
    return HashName64(text, length);
}

// The engine settings record is made once per process, zero-filled, on first use.
EngineSettingsRecord* ProcessEngineSettings() {
    // The initialiser of a function-local static runs once even when several threads arrive
    // together, and later calls return the same record.
    static EngineSettingsRecord* record = [] {
        static EngineSettingsRecord storage;
        std::memset(static_cast<void*>(&storage), 0, sizeof(storage));
        return new (&storage) EngineSettingsRecord();
    }();
    return record;
}

// The start-up data's fields of the start settings, after the defaults.
void ApplyStartupDataSettings(EngineStartSettings* settings) {
    // The start record refers to these settings by address, so EngineInitJob writes them before it
    // hands the record over.
    settings->dataByte0 = 0;
    settings->dataValue0 = 4;
    settings->dataValue64 = 5;
    settings->dataValue1 = -1;
    settings->dataValue16 = 0;
    settings->dataByte1 = 0;
    settings->dataValue2 = 0;
}

// Fills the whole field with zeros, then copies at most capacity - 1 characters, so the text
// always ends in a zero and no old bytes stay behind it. With a capacity of 8, a ten-character
// text keeps its first 7. The capacity must be at least 1 and `from` must not be null.
void CopyText(char* to, size_t capacity, const char* from) {
    std::memset(to, 0, capacity);
    std::memcpy(to, from, strnlen(from, capacity - 1));
}

// Console lines written late in the run are not lost when the process ends.
void OnProcessExit() {
    // A null stream makes fflush write out every open output stream, not just the console.
    std::fflush(nullptr);
}

// atexit would keep a second registration and call the routine twice, so a repeated EngineInitJob
// in one process must not register it again.
void RegisterExitRoutineOnce() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(&OnProcessExit); });
}

// Without an application state, option 4 counts as off and the plain line is printed.
void ReportPackagedData() {
    const AppState* state = AppState::Get();
    const bool option4 = state != nullptr && state->GetGatedOption(4) != 0;
    ConsolePrintf("%s", option4 ? kPackagedDataOptionLine : kPackagedDataLine);
}

void MarkEngineStarted(AppState* state) {
    if (state == nullptr) return;
    state->engineStartFlags[0] = 1;
    state->engineStartFlags[1] = 1;
    state->engineStartWord = 1;
}

// A preset named at start turns the preset level to its top before the game is built.
void ApplyStartPreset(AppState* state) {
    if (state == nullptr) return;
    // The stored name may fill its array with no terminator; the extra zeroed byte ends it in
    // every case. An empty name leaves the preset level untouched.
    char name[sizeof(state->presetName) + 1] = {};
    std::memcpy(name, state->presetName, sizeof(state->presetName));
    if (name[0] == '\0') return;
    state->presetLevel = kNamedPresetLevel;
    EngineMain::ApplyPreset(name);
}

void CallRepeatedly(EngineStartCall call, int32_t times) {
    for (int32_t i = 0; i < times; ++i) EngineMain::Call(call);
}

// The unpackaged-data call here is the counterpart of the packaged-data call EngineInitJob makes
// earlier: a run makes one or the other, never both.
void RunEngineSetUpCalls(bool packagedData) {
    EngineMain::SetViewLayout(kViewLayout[0], kViewLayout[1], kViewLayout[2], kViewLayout[3]);
    EngineMain::SetRoutineSlot(&EngineMain::EngineStartRoutine);
    SetUpFrameDriver();
    EngineMain::Call(EngineStartCall::kLocalRecord);
    CallRepeatedly(EngineStartCall::kSetUpGroupA, 4);
    CallRepeatedly(EngineStartCall::kGlobalSetUp, 4);
    CallRepeatedly(EngineStartCall::kSetUpGroupB, 7);
    EngineMain::Call(EngineStartCall::kDisplaySetUp);
    if (!packagedData) EngineMain::Call(EngineStartCall::kUnpackagedData);
}

void SelectStartLanguage(AppState* state) {
    if (state == nullptr) return;
    // The version is set even when the command line names no language; the kind and the selection
    // change only when it does.
    state->languageVersion = kLanguageVersion;
    const AppCreateChoices& choices = GetAppCreateChoices();
    if (choices.languageText[0] == '\0') return;
    state->languageKind = kCommandLineLanguageKind;
    state->SelectLanguage(choices.languageText, false);
}

// The pending mark needs the application state, but the engine calls and the limits are carried
// out without one too.
void FinishEngineSetUp(AppState* state) {
    if (state != nullptr) state->engineSetUpPending = 0;
    EngineMain::Call(EngineStartCall::kAfterLanguage);
    EngineMain::Call(EngineStartCall::kFirstObjectOperation);
    EngineMain::Call(EngineStartCall::kRoutinePair);
    CallRepeatedly(EngineStartCall::kLateGlobalSetUp, 2);
    EngineLimitsRecord limits;
    BuildEngineLimitsRecord(&limits);
    EngineMain::SetLimits(limits);
}

// Reached only when no quit was requested during the engine's start; after a quit both bytes keep
// the values they had.
void UnblockBuild(AppState* state) {
    if (state == nullptr) return;
    EngineMain::SetStateByte(&state->buildBlocked[0], 0);
    EngineMain::SetStateByte(&state->buildBlocked[1], 0);
}

void PrepareDeveloperRecord() {
    if (!IsEngineModeOn(0)) return;
    // The push and the pop enclose just this call, so what it takes from the current heap comes
    // from the developer heap and later calls see the previous heap again.
    HeapScope::Push(&kDeveloperHeap);
    EngineMain::Call(EngineStartCall::kDeveloperRecord);
    HeapScope::Pop();
}

void StartEngineService() {
    // Does nothing when no service is registered under this number.
    if (auto* service = ServiceLocator::GetAs<EngineStartableService>(kEngineStartService))
        EngineStartableService::Start(service);
}

// The second mode, or the fixed-pacing option, runs the engine at a fixed pace.
void ApplyFixedPacingWhenAsked() {
    const AppState* state = AppState::Get();
    const bool option = state != nullptr && state->GetGatedOption(kFixedPacingOption) != 0;
    if (!IsEngineModeOn(1) && !option) return;
    EnginePacing& pacing = EngineMain::Pacing();
    pacing.variablePacing = 0;
    pacing.fixedPacing = 1;
    pacing.pacingScale = 1.0f;
    pacing.pacingLimit = kFixedPacingLimit;
    pacing.pacingRate = kFixedPacingRate;
}

// The key hash is set before the service is registered, so nobody can find the service in the
// locator while it still lacks the hash.
void RegisterCompletionData() {
    StartupDataService::SetKeyHash(StartupDataService::Construct(&g_startupData), &HashKey);
    ServiceLocator::Register(kStartupDataServiceId, &g_startupData, sizeof(g_startupData));
}

// A name table of `count` texts "<prefix>.<n>", built once.
template <int32_t kCount>
struct KindNames {
    // The longest text made here, "kind-c.83", takes ten bytes with its terminator; snprintf would
    // cut a longer one to fit the 24.
    explicit KindNames(const char* prefix) {
        for (int32_t i = 0; i < kCount; ++i) std::snprintf(texts[i], sizeof(texts[i]), "%s.%d", prefix, i);
    }
    char texts[kCount][24];
};

constexpr const char* kCommonDefaultName = "unknown";

}  // namespace

// Works on a local result, so `out` is written only once the outcome is known. A failure leaves
// the initialised flag as it was.
PhaseResult* AppInit(PhaseResult* out) {
    PhaseResult result = {};
    RunInitJobs(&result);
    if (!PhaseSucceeded(result)) {
        *out = result;
        return out;
    }
    g_initialised.store(true);
    *out = PhaseResult{};
    return out;
}

bool IsAppInitialised() {
    return g_initialised.load();
}

// Clears the building and built flags too, not just the one its name mentions.
void ResetAppInitialised() {
    g_initialised.store(false);
    g_building.store(false);
    g_built.store(false);
}

bool IsGameBuilding() {
    return g_building.load();
}

bool IsGameBuilt() {
    return g_built.load();
}

PhaseResult* RunInitJobs(PhaseResult* out) {
    *out = PhaseResult{};
    // Waited for before anything else starts: the steps below rely on the engine having been
    // started. A non-zero code returns here, before the building flag is set or the second pair of
    // jobs is prepared.
    RunJobAndWait(&EngineInitJob, reinterpret_cast<uint64_t>(out), 1);
    if (out->code != 0) return out;
    PrepareDeveloperRecord();
    EngineMain::Call(EngineStartCall::kBeforeBuild);
    g_building.store(true);
    StartEngineService();

    // The descriptors, the counters and loadResult live in this stack frame, so the function must
    // not return between the first KickJob and the second wait.
    JobDescriptor gameMain = {};
    PrepareJob(&gameMain, &GameMainJobs::Run, reinterpret_cast<uint64_t>(out));
    // Keeps just the top bits of the prepared flags and replaces the rest with bits 0 and 2; the
    // load job below instead adds a flag to what it has.
    gameMain.flags = (gameMain.flags & kJobFlagTopBits) | kGameMainFlags;
    EngineMain::Call(EngineStartCall::kGlobalObjectBeforeBuild);
    EngineMain::Call(EngineStartCall::kBeforeRenderContext);
    // Fetched before either job is kicked, then handed to its three users while the engine load
    // runs and before the build job is kicked.
    EngineRenderContext* renderContext = EngineMain::RenderContext();

    // The two jobs run at the same time, so each writes a result of its own; they are read
    // together once both have ended.
    PhaseResult loadResult = {};
    JobDescriptor engineLoad = {};
    PrepareJob(&engineLoad, &EngineLoadJob, reinterpret_cast<uint64_t>(&loadResult));
    engineLoad.flags |= kJobFlagSet;
    JobCounter* loadCounter = nullptr;
    KickJob(&engineLoad, 1, &loadCounter, kInitQueue, kAllWorkers);

    EngineMain::HandRenderContext(RenderContextUser::kFilterObject, renderContext);
    EngineMain::HandRenderContext(RenderContextUser::kSecondCall, renderContext);
    EngineMain::HandRenderContext(RenderContextUser::kSingleton, renderContext);
    JobCounter* buildCounter = nullptr;
    KickJob(&gameMain, 1, &buildCounter, kInitQueue, kAllWorkers);
    WaitAndReleaseCounter(&loadCounter);
    WaitAndReleaseCounter(&buildCounter);
    // The build's failure takes precedence. The load result is passed on only when the build
    // succeeded and the load did not.
    if (PhaseSucceeded(*out) && !PhaseSucceeded(loadResult)) *out = loadResult;

    EngineMain::EndLoading();
    UpdateRenderConfiguration(GetFrameRecord(GetFrameNumber()));
    // Building is cleared before built is set, so a reader between the two stores sees both false,
    // never both true.
    g_building.store(false);
    g_built.store(true);
    GetStartupConfig().objectFilterCallback = &ObjectFilterCallback;
    OptionPages::Attach(GetOptionPageRecord());
    ApplyFixedPacingWhenAsked();
    RevealMainWindowOnce();
    return out;
}

// Zeroes the record first, so a field not assigned below reads as zero. Settings, menu pages and
// engine objects go in by address and must outlive their use by the engine; the three text buffers
// and the constant tables are copied in.
void BuildEngineStartRecord(EngineStartRecord* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    const StartupConfig& config = GetStartupConfig();
    record->engineSettings = ProcessEngineSettings();
    record->optionsPage = GetOptionPageRecord();
    record->menuRoot = DebugMenu::Root();
    record->engineObject = EngineMain::ProcessObject(EngineProcessObject::kStart);
    record->menuSecond = DebugMenu::EnginePage();
    record->engineObjectsA[0] = EngineMain::ProcessObject(EngineProcessObject::kFirstA);
    record->engineObjectsA[1] = EngineMain::ProcessObject(EngineProcessObject::kSecondA);
    record->engineObjectsB[0] = EngineMain::ProcessObject(EngineProcessObject::kFirstB);
    record->engineObjectsB[1] = EngineMain::ProcessObject(EngineProcessObject::kSecondB);
    record->startSettings = &GetEngineStartSettings();
    record->developerRecord = &EngineSettings::DeveloperRecord();
    std::memcpy(record->valuesA, kValuesA, sizeof(kValuesA));
    std::memcpy(record->programConstant, kProgramConstant, sizeof(kProgramConstant));
    std::memcpy(record->valuesB, kValuesB, sizeof(kValuesB));
    record->version = kRecordVersion;
    record->identifier = config.identifier;
    record->firstText = config.firstText;
    record->secondText = config.secondText;
    record->one = 1;
    record->developerSwitch = config.developerSwitch;
    record->launcherFlag = config.launcherFlag;
    CopyText(record->firstTextBuffer, sizeof(record->firstTextBuffer), config.firstTextBuffer);
    record->titleFlag = config.titleFlag;
    CopyText(record->titleText, sizeof(record->titleText), config.titleText);
    record->trailingByte = config.trailingByte;
    CopyText(record->secondTextBuffer, sizeof(record->secondTextBuffer), config.secondTextBuffer);
    record->allOnes = ~0ull;
    record->key = kRecordKey;
    // From here on the record holds functions the engine can call back. Their signatures and their
    // answers for out-of-range values are part of what the engine is given.
    record->broadcast = &BroadcastToListeners;
    record->definitionFieldReader = &DefinitionFieldReader;
    record->engineRoutine = &EngineMain::EngineStartRoutine;
    record->flagsToText = &CharacterFlagsToText;
    record->nameOfKindC = &NameOfKindC;
    record->nameOfKindB = &NameOfKindB;
    record->nameOfKindA = &NameOfKindA;
    record->recordOfKind = &RecordOfKind;
}

void BuildEngineLimitsRecord(EngineLimitsRecord* limits) {
    std::memset(limits, 0, sizeof(*limits));
    // The copy takes its size from the source table, so the record's array must have room for all
    // eight limits.
    std::memcpy(limits->values, kEngineLimits, sizeof(kEngineLimits));
    limits->packagedData = GetAppCreateChoices().packagedData;
}

// Heap 5 is pushed for the whole job and popped at its single exit. Keep it free of early returns,
// or the heap would stay pushed on the worker.
void EngineInitJob(uint64_t resultAddress) {
    PhaseResult* result = reinterpret_cast<PhaseResult*>(resultAddress);
    HeapScope::Push(&kEngineStartHeap);
    EngineMain::Call(EngineStartCall::kBeforeStartRecord);
    ApplyStartupDataSettings(&GetEngineStartSettings());
    EngineStartRecord record;
    BuildEngineStartRecord(&record);
    EngineMain::Start(record);
    EngineMain::Call(EngineStartCall::kAfterStartRecord);
    AppState* state = AppState::Get();
    MarkEngineStarted(state);
    ApplyStartPreset(state);

    // Read once, so the packaged-data steps here and the choice in RunEngineSetUpCalls agree.
    const bool packagedData = GetAppCreateChoices().packagedData != 0;
    if (packagedData) {
        GetAppMainState().secondRunModeFlag = 1;
        ReportPackagedData();
        EngineMain::Call(EngineStartCall::kPackagedData);
        EngineMain::SetPendingByte();
    }
    FramePipelineDepth = 1;
    EngineMain::SetFrameSettings(2, 2);
    RegisterExitRoutineOnce();
    RunEngineSetUpCalls(packagedData);
    InstantiateClassSet();
    SelectStartLanguage(state);
    FinishEngineSetUp(state);

    // Tested only after all set-up calls have run. The code stored for a quit is not 0, so
    // RunInitJobs returns without building, and the data service, the unblocking and the type
    // tables are left out.
    if (IsQuitRequested()) {
        *result = PhaseResult{kQuitDuringEngineStart, nullptr};
    } else {
        // The data service is in place before the build is unblocked.
        RegisterCompletionData();
        UnblockBuild(state);
        SpawnTypeTables::Build();
        *result = PhaseResult{};
    }
    HeapScope::Pop();
}

// The steps run in the order 0 to 4. They report nothing back, so this job's result is always
// success, written once the steps are done.
void EngineLoadJob(uint64_t resultAddress) {
    PhaseResult* result = reinterpret_cast<PhaseResult*>(resultAddress);
    HeapScope::Push(&kEngineLoadHeap);
    for (int32_t step = 0; step < kEngineLoadSteps; ++step) EngineMain::LoadStep(step);
    HeapScope::Pop();
    *result = PhaseResult{};
}

// Appends at the end, which gives the broadcast its order of registration. The list links the
// caller's own entry, so the entry must stay alive until it is removed, and must not be in the
// list already, since its next link is overwritten.
void AddEngineListener(EngineListener* entry) {
    std::lock_guard lock(g_listenerMutex);
    EngineListener** tail = &g_listeners;
    while (*tail != nullptr) tail = &(*tail)->next;
    entry->next = nullptr;
    *tail = entry;
}

void RemoveEngineListener(EngineListener* entry) {
    std::lock_guard lock(g_listenerMutex);
    // Walks the links rather than the entries, so removing the first entry needs no special case:
    // the link changed is then the list head itself. An entry that is not in the list changes
    // nothing.
    for (EngineListener** link = &g_listeners; *link != nullptr; link = &(*link)->next) {
        if (*link != entry) continue;
        *link = entry->next;
        return;
    }
}

void BroadcastToListeners(int32_t value) {
    // The lock stays held while the handlers run. The mutex is not recursive, so a handler must
    // not add or remove listeners, nor broadcast again.
    std::lock_guard lock(g_listenerMutex);
    for (EngineListener* entry = g_listeners; entry != nullptr; entry = entry->next)
        entry->handler(value, entry);
}

const char* NameOfKindA(int32_t value) {
    // Built on the first call and kept for the process, so a returned pointer stays valid. 26
    // gives "kind-a.26"; 27 and -1 give the default.
    static const KindNames<27> names("kind-a");
    return value >= 0 && value < 27 ? names.texts[value] : "kind-a.default";
}

const char* NameOfKindB(int32_t value) {
    static constexpr const char* kNames[4] = {"none", "low", "middle", "high"};
    return value >= 0 && value < 4 ? kNames[value] : kCommonDefaultName;
}

// Values -1 to 83: a text for each.
const char* NameOfKindC(int32_t value) {
    static const KindNames<84> names("kind-c");
    // Only -1 has this text; -2 and 84 fall through to the common default.
    if (value == -1) return "kind-c.none";
    return value >= 0 && value < 84 ? names.texts[value] : kCommonDefaultName;
}

uint64_t RecordOfKind(int32_t value) {
    // The records of kinds 0 to 8 are consecutive numbers from one hash, so kind 3 is the hash
    // plus 3. Any other value gives 0.
    return value >= 0 && value < 9 ? HashName64("record-kind") + static_cast<uint64_t>(value) : 0;
}
