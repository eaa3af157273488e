#pragma once

// The application state and options object, registered as service 0. Nearly every subsystem
// reads it; it lives from the application-create phase until shut-down. No lock guards it:
// its accessors are single loads and stores.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app_state_base.h"
#include "engine/data/override_var.h"

struct HeapTag;

// This unit's static record: the class bit several subsystems test (TypeBitY; 0 names no
// class) and the words behind it. The engine reads it through its address.
struct AppStaticRecord {
    uint32_t typeBitY;
    uint32_t reserved;
    uint64_t words[8];
};
AppStaticRecord* GetAppStaticRecord();

// The engine's unset value for a named reference.
constexpr uint64_t kEmptyNamedReference = 0;

// A pending request record; both request fields of the state share this layout.
struct AppStateRequest {
    uint8_t active = 0;
    int32_t index = -1;
    uint64_t key = 0;
    uint16_t kind = 0;
    uint64_t target = 0;
    int32_t count = 0;
    uint64_t reference = kEmptyNamedReference;
    uint64_t extra = 0;
};

struct AppStateHashPair {
    uint64_t primary = 0;
    uint64_t secondary = 0;
};

struct AppStateNameRecord {
    char text[32] = {};
    uint8_t flag = 0;
};

// What the game build takes from the command line and the start-up data: the start-up data's
// name, what to start, which names and requests to queue and the build's switches.
struct AppBuildOptions {
    std::string startupDataName = "startup";  // the file is data/<name>.json under the data root
    std::string startEntry;                   // empty: the default entry (when no start names)
    std::vector<std::string> startNames;
    std::vector<std::string> secondNames;
    std::vector<std::string> commandLineRequests;
    bool noPreset = false;
    bool reducedMode = false;
    bool secondPreparation = false;
    bool forcedOption = false;
    bool spawnAtStart = false;
    bool warmUp = false;
    bool alwaysLoad = false;
    bool firstModeQuery = false;
    bool secondModeQuery = false;
    bool optionQuery = false;
    bool forbidGroupExpansion = false;
    // A process-wide enable byte: the shell's request with the frame driver's second callback.
    bool secondShellRequest = false;
    // The value passed to the output call and the byte the first output option is then set from.
    int32_t outputValue = 0;
    uint8_t outputOptionByte = 0;
};

class AppState : public AppStateBase {
public:
    static constexpr int32_t kServiceId = 0;
    static constexpr int32_t kOptionWordCount = 41;

    AppState();
    ~AppState() override = default;

    // Constructs the state in `block` (at least sizeof(AppState) bytes, 16-aligned).
    static AppState* Construct(void* block);
    // Allocates the state from the tagged heap (aligned 16), zero-fills and constructs it;
    // null when the allocation fails.
    static AppState* Create(const HeapTag* tag);
    // Registers `state` (null allowed, as after a failed allocation) as service 0.
    static void Register(AppState* state);
    static AppState* Get();

    int32_t GetLevelSetting() const { return levelSetting; }
    // Ends the state made by Create and removes it from the service locator.
    static void Destroy(AppState* state, const HeapTag* tag);

    // ---- what the engine asks (the operations of the application interface) ----
    bool TestModeFlags(uint32_t mask, uint8_t index) const override;
    bool TestFeatureByHash(uint64_t hash, uint8_t index) const override;
    bool IsModePrefixAB() override;
    bool IsModeHashC() override;
    bool IsModeOther() override;
    bool TestSettingByHash(uint64_t hash) override;
    bool IsHashInSetA(uint64_t hash) override;
    bool IsPlayerKindRecord(const uint64_t* record) override;
    bool IsAnyKeySetA() override;
    bool IsAnyKeySetB() override;
    bool IsAnyKeySetC() override;
    bool IsGameplayActive() override;
    bool IsDebugOverrideOn() override;
    bool IsOptionOff() override;
    bool IsTuningDisabled() override;
    bool IsFeatureAOn() override;
    bool IsFeatureBOn(uint64_t a, uint64_t b, uint64_t c) override;
    bool IsAssistModeOn() override;
    bool HasScoreFlag() override;
    bool HasOnlineRequest() override;
    bool HasPlatformWord() override;
    bool IsEngineWordASet() override;
    bool IsEngineWordBSet() override;
    bool IsLevelGateSet() override;
    bool IsLevelGateActive(bool quick) override;
    bool AreSelectionsEqual() override;
    bool AreSelectionsAligned() override;
    bool IsOnlineAvailable() override;
    bool IsInsideNamedArea(uint64_t a, uint64_t b) override;
    bool TestPointCategoryByHash(uint64_t hash, uint64_t b) override;

    int32_t GetLevelSetting() override { return levelSetting; }
    int32_t GetResolvedLevelSetting() override;
    int32_t GetLevelTier() override;
    int32_t GetInfoWord() override;
    int32_t GetDebugChoice() override;
    int32_t GetEventCounter() override;
    uint8_t GetOptionByteLast() override;
    void AddEventCounter(int32_t delta) override;
    void AddElapsedA(float seconds) override;
    void AddScaledElapsedB(float seconds) override;
    void ResetElapsedA() override;
    void ResetElapsedB() override;
    int64_t GetScaledClockValue() override;
    int64_t GetScaledClockValueB() override;
    // One local player; every per-player loop of the engine covers index 0.
    int32_t GetPlayerCount(int32_t kind) override;

    uint64_t ResolveHashPair(uint64_t* primary, uint64_t* secondary, bool clearSentinel) override;
    void* GetNamedService(uint64_t a, uint64_t hash, uint64_t c, uint64_t d) override;
    uint64_t* FindDefinition(uint64_t* out, uint64_t key, uint64_t* check) override;
    uint64_t* FindRegisteredByKey(uint64_t* out, uint64_t key, void** outData) override;
    ModifierBase* CreateEntityModifier(WorldEntity* entity) override;
    void* CreateAuxObject() override;
    void* CreateSlotRecordSet() override;
    AttachmentObject* CreateAttachment(WorldEntity* entity, uint64_t b) override;
    void* FindOrCreateEngineObject(uint64_t a) override;
    uint64_t* GetActiveRegionHash(uint64_t* out) override;
    bool IsAnyRegionActive() override;
    int32_t GetDefaultRegion(uint64_t* out) override;
    bool IsCurrentAreaOther() override;

    uint64_t QueryPlayerState(uint8_t arg) override;
    void SendPlayerEvent() override;
    uint64_t GetHeldItemValue() override;
    bool IsPlayerControlledObject(const WorldEntity* entity) override;
    bool IsNetworkPlayerHandle(uint64_t a, const EntityHandle& handle) override;
    EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t b) override;
    int32_t GetPlayerIndexOfEntity(const WorldEntity* entity, uint8_t b) override;
    int32_t GetPlayerIndexFor(int32_t index, uint8_t b) override;
    int32_t GetPlayerEngineValue(int32_t index, uint8_t b) override;
    uint8_t* GetPlayerTeamOf(uint8_t* out, int32_t index) override;
    uint8_t* GetLocalPlayerTeamOut(uint8_t* out) override;
    int32_t GetControllerWordA(const EntityHandle& handle) override;
    int32_t GetControllerWordB(const EntityHandle& handle) override;
    bool IsHandleLive(const EntityHandle& handle) override;
    bool IsHandleLiveB(const EntityHandle& handle) override;
    bool IsRecordValid(const uint64_t* record) override;
    bool IsEntityWithin(uint64_t containerKey, const WorldEntity* entity) override;
    bool GetEntityKindFlag(uint64_t a, const WorldEntity* entity) override;

    bool IsNetworkModeTwo() override;
    bool IsProfileKindZero() override;
    bool IsProfileKindZeroB() override;
    bool IsProfileKindZeroOrForced() override;
    bool IsModeObjectOrFlag() override;
    bool IsGlobalEntityActive() override;
    bool IsGlobalHandleLive() override;
    uint8_t GetGlobalFlagByte() override;
    bool IsGlobalFlagOrEngineKey() override;
    uint8_t GetGlobalStateByte() override;
    int32_t GetGlobalWordB() override;
    void* GetNetworkGameObject() override;
    void* GetStaticRecordBase() override;
    void* GetEmbeddedObject() override;
    uint64_t* ForwardNetworkEvent(uint64_t* out, uint64_t a, uint64_t b) override;
    void ForwardToEventQueueA(uint64_t key) override;
    void ForwardToEventQueueB(uint64_t key) override;
    void OnWorldStep() override;
    uint64_t ForwardToEngineA(uint64_t value) override;
    bool ForwardToEngineB(uint64_t a, uint64_t b) override;
    void ForwardToEngineC(const void* record) override;
    int32_t ForwardToEngineD(int32_t value) override;
    uint64_t* ForwardToEngineE(uint64_t* out) override;
    uint64_t* TestSelfConstant(uint64_t* out) override;
    uint64_t* TestSelfConstantB(uint64_t* out) override;

    // The fixed answers: false, null, nothing, a zero key, true, 1, the null handle, 255, -1.
    bool FlagQuery01() override;
    bool FlagQuery02() override;
    bool FlagQuery03() override;
    bool FlagQuery04() override;
    bool FlagQuery05() override;
    bool FlagQuery06() override;
    bool FlagQuery07() override;
    bool FlagQuery08() override;
    bool FlagQuery09() override;
    bool FlagQuery10() override;
    bool FlagQuery11() override;
    bool FlagQuery12() override;
    bool FlagQuery13() override;
    bool FlagQuery14() override;
    bool FlagQuery15() override;
    bool FlagQuery16() override;
    bool FlagQuery17() override;
    bool FlagQuery18() override;
    bool FlagQuery19() override;
    bool FlagQuery20() override;
    bool FlagQuery21() override;
    bool FlagQuery22() override;
    bool FlagQuery23() override;
    bool FlagQuery24() override;
    bool FlagQuery25() override;
    bool FlagQuery26() override;
    bool FlagQuery27() override;
    bool FlagQuery28() override;
    bool FlagQuery29() override;
    bool FlagQuery30() override;
    bool FlagQuery31() override;
    bool FlagQuery32() override;
    bool FlagQuery33() override;
    bool FlagQuery34() override;
    bool FlagQuery35() override;
    bool FlagQuery36() override;
    bool FlagQuery37() override;
    bool FlagQuery38() override;
    bool FlagQuery39() override;
    bool FlagQuery40() override;
    bool FlagQuery41() override;
    bool FlagQuery42() override;
    bool FlagQuery43() override;
    void* ObjectQuery01() override;
    void* ObjectQuery02() override;
    void* ObjectQuery03() override;
    void* ObjectQuery04() override;
    void* ObjectQuery05() override;
    void* ObjectQuery06() override;
    void* ObjectQuery07() override;
    void* ObjectQuery08() override;
    void* ObjectQuery09() override;
    void* ObjectQuery10() override;
    void* ObjectQuery11() override;
    void* ObjectQuery12() override;
    void* ObjectQuery13() override;
    void* ObjectQuery14() override;
    void* ObjectQuery15() override;
    void* ObjectQuery16() override;
    void* ObjectQuery17() override;
    void* ObjectQuery18() override;
    void* ObjectQuery19() override;
    void* ObjectQuery20() override;
    void* ObjectQuery21() override;
    void Notice01() override;
    void Notice02() override;
    void Notice03() override;
    void Notice04() override;
    void Notice05() override;
    void Notice06() override;
    uint64_t* KeyQuery01(uint64_t* out) override;
    uint64_t* KeyQuery02(uint64_t* out) override;
    uint64_t* KeyQuery03(uint64_t* out) override;
    uint64_t* KeyQuery04(uint64_t* out) override;
    uint64_t* KeyQuery05(uint64_t* out) override;
    bool OptionQuery01() override;
    bool OptionQuery02() override;
    bool OptionQuery03() override;
    int32_t CountQuery01() override;
    EntityHandle* HandleQuery01(EntityHandle* out) override;
    EntityHandle* HandleQuery02(EntityHandle* out) override;
    uint8_t* ByteQuery01(uint8_t* out) override;
    uint8_t* ByteQuery02(uint8_t* out) override;
    int32_t IndexQuery01() override;

    // ---- the second interface part (app_state_second_interface.cpp) ----
    static constexpr float kSecondTuningA = 1.0f;
    static constexpr float kSecondTuningB = 0.5f;
    bool SecondFlag01() override;
    bool SecondFlag02() override;
    bool SecondFlag03() override;
    bool SecondFlag04() override;
    bool SecondFlag05() override;
    bool SecondFlag06() override;
    bool SecondFlag07() override;
    bool SecondFlag08() override;
    bool SecondFlag09() override;
    bool SecondFlag10() override;
    bool SecondFlag11() override;
    bool SecondFlag12() override;
    bool SecondFlag13() override;
    bool SecondFlag14() override;
    bool SecondFlag15() override;
    bool SecondFlag16() override;
    bool SecondSwitch01() override;
    bool SecondSwitch02() override;
    bool SecondSwitch03() override;
    bool SecondSwitch04() override;
    bool SecondSwitch05() override;
    bool SecondSwitch06() override;
    bool SecondSwitch07() override;
    bool SecondSwitch08() override;
    uint64_t SecondWord01() override;
    uint64_t SecondWord02() override;
    uint64_t SecondWord03() override;
    uint64_t SecondWord04() override;
    uint64_t SecondWord05() override;
    uint64_t SecondWord06() override;
    void SecondNotice01() override;
    void SecondNotice02() override;
    void SecondNotice03() override;
    void SecondNotice04() override;
    void SecondNotice05() override;
    void SecondNotice06() override;
    void SecondNotice07() override;
    void SecondNotice08() override;
    float SecondFloat01() override;
    float SecondFloat02() override;
    float SecondTuning01() override;
    float SecondTuning02() override;
    AppOutPair* SecondPair01(AppOutPair* out) override;
    AppOutPair* SecondPair02(AppOutPair* out) override;
    AppOutPair* SecondPair03(AppOutPair* out) override;
    uint8_t* SecondByte01(uint8_t* out) override;
    bool SecondByte02(uint8_t* out) override;
    bool SecondForward01(uint64_t key) override;
    void SecondForward02(uint64_t a, uint64_t b) override;
    int32_t GetValueWordA() override;
    void SetValueWordA(int32_t value) override;
    int32_t GetValueWordB() override;
    float GetScaleValue() override;
    bool GetFlagA1() override;
    uint8_t GetFlagByteB() override;
    bool IsFlagC3Clear() override;

    // Copies the text into the identity field, cut to fit; answers 0.
    static int32_t CopyStartText(AppState* state, const char* text);

    // The option gate: gated words read as off while options are restricted and not enabled.
    bool IsOptionGateOpen() const { return optionsRestricted == 0 || optionsEnabled != 0; }
    // A gated option word's answer: 1 when the word is set and the gate is open (words 9 and
    // 10 also need a level setting other than 5), else 0. Ungated words answer their value.
    int32_t GetGatedOption(int32_t index) const;

    uint64_t pendingRequest = 0;
    uint8_t startupBytes[4] = {};
    int32_t selectionA = 0;
    int32_t selectionB = 0;
    int32_t reportValueA = 0;
    int32_t reportValueB = 0;
    int32_t counterA = 1;
    int32_t counterB = 1;
    int32_t counterC = 0;
    int32_t reservedWordF = 0;
    int32_t reportValueC = 0;
    int32_t counterD = 0;
    int32_t counterE = 0;
    int32_t reportValueD = 1;
    // The measurement run's bytes: requests the developer menu sets and the run's step
    // consumes each frame, and what the run says of itself.
    uint8_t measurementActive = 0;
    uint8_t measurementStartRequest = 0;
    uint8_t measurementResumeRequest = 0;
    uint8_t measurementInProgress = 0;
    // Both set: run reports go to the upload endpoint instead of files.
    uint8_t reportUploadEnabled = 0;
    uint8_t reportUploadReady = 0;
    // Where a run's output goes (empty: the run's default).
    char runOutputFolder[128] = {};
    // The options a run switches at its start (unattended play: no pauses, prompts or idle).
    uint8_t runOptionPair[2] = {1, 1};
    uint8_t runOptionFive[5] = {};
    uint8_t runOptionSingles[3] = {};
    int32_t runOptionWord = 0;
    // Service 0's refresh: counts the changes the run announces to it.
    int64_t measurementRefreshes = 0;
    void RefreshMeasurementState() { ++measurementRefreshes; }
    uint64_t commandState[3] = {};
    char textA[128] = {};
    char textB[32] = {};
    char presetName[16] = {};
    int32_t slotIndexA = -1;
    uint8_t frameFlags[4] = {};
    uint64_t reserved64B = 0;
    int32_t slotIndexB = -1;
    uint8_t menuFlagA = 0;
    int32_t platformWordA = 1;
    uint8_t platformFlagA = 1;
    uint32_t itemValues[3] = {};
    uint8_t itemFlag = 0;
    int32_t presetLevel = 0;
    int32_t tuningEnabled = 1;
    uint8_t tuningBytes[4] = {0, 0, 1, 1};
    uint8_t tuningFlag = 1;
    float tuningScaleA = 1.0f;
    float tuningScaleB = 1.5f;
    float tuningScaleC = 0.5f;
    int32_t tuningIndex = -1;
    int32_t featureWordA = 1;
    int32_t featureWordB = 1;
    int32_t featureWordC = 1;
    uint64_t reserved64C = 0;
    uint64_t reserved64D = 0;
    int32_t reservedWordA = 0;
    uint16_t reservedShortA = 0;
    int32_t categoryLevels[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t scoreFlagWord = 0;
    int32_t scoreMode = 0;
    int32_t onlineMode = 0;
    int32_t reservedWordB = 0;
    int32_t infoWord = 0;
    int32_t debugChoice = 0;
    uint16_t reservedShortB = 0;
    int32_t reservedWordC = 0;
    uint16_t reservedShortC = 0;
    int32_t slotIndexC = -1;
    uint8_t platformFlagB = 1;
    uint64_t reserved64E = 0;
    int32_t reservedWordD = 0;
    AppStateHashPair hashPairs[3] = {};
    int32_t onlineRequest = 0;
    int32_t stateWordsA[3] = {2, 2, 0};
    int32_t stateWordB = 0;
    int32_t platformReady = 1;
    int32_t stateWordsC[8] = {1, 0, 0, 1, 0, 1, 1, 0};
    int32_t stateWordD = 0;
    uint8_t stateFlag = 0;
    int32_t platformWordsA[4] = {};
    int32_t runMode = 0;
    int32_t modeSwitch = 0;
    int32_t platformWordsB[8] = {};
    uint8_t platformFlagC = 0;
    int32_t nativeWordsA[2] = {1, 0};
    uint8_t nativeFlagA = 0;
    int32_t nativeWordsB[9] = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    uint8_t nativeFlagB = 0;
    uint8_t nativeFlagC;  // not set by the constructor
    int32_t nativeWordsC[14] = {0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0};
    AppStateNameRecord nameRecordA = {};
    AppStateNameRecord nameRecordB = {};
    int32_t reservedWordE = 0;
    int32_t eventFlagWord = 1;
    uint8_t menuBytes[6];  // the constructor sets every byte but the fifth
    float menuFloatA = 0.5f;
    float menuFloatB = 0.5f;
    uint8_t menuByteB = 0;
    float unitScales[7] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int32_t savedCount = 0;
    int32_t savedRecords[16][4];  // the saved-value snapshot; valid only while savedValid is set
    uint8_t savedBytes[16];
    uint8_t savedValid = 0;
    AppStateRequest requestA = {};
    AppStateRequest requestB = {};
    uint8_t debugOverride = 0;
    // An engine setting of service 0 that scripts switch on (override variable M).
    OverrideVar scriptOverrideM{};
    // The game options' bytes (0 to 13) and the extra option byte, written by their setters.
    uint8_t optionBytes[14] = {};
    uint8_t extraOptionByte = 0;
    // What the unlock budget and records read.
    int32_t bonusWord = 0;
    uint8_t budgetBonusByte = 0;
    int32_t progressValue = 0;
    uint8_t restrictedMode = 0;
    uint8_t excludesMarkedRecords = 0;
    uint64_t nativeValue64 = 0;
    float nativeFloat = -1.0f;
    uint8_t nativeByte = 0;
    int32_t eventCounter = 0;
    // While it is not 0, each character the player brings down with a hit of a kind other
    // than 0 spawns the down marker entity.
    int32_t spawnCounter = 0;
    uint64_t changeStamp = 0;
    double elapsedA = 0.0;
    double elapsedB = 0.0;
    uint8_t optionByteLast = 0;

    // Frame-loop switches, read by the frame job and its phases at their point of use.
    uint8_t frameModeOne = 0;
    uint8_t frameModeTwo = 0;
    uint8_t activityCheckOff = 0;
    uint8_t debugTextSuppressed = 0;
    uint8_t asyncDeviceStepsOff = 0;
    uint8_t frameRateCapOn = 0;
    float frameRateCap = 60.0f;  // frames per second
    uint8_t tickEntitiesInPhase2 = 0;
    uint8_t characterPassInPhase2 = 0;
    uint8_t presetJobInPhase4 = 0;
    uint8_t optionJobInTick = 0;
    uint8_t timeScaleSync = 0;     // set: phase 7 steps service 7 with the time constant
    uint8_t urgentRequests = 0;    // set: service 23's frame request is marked urgent
    uint8_t statisticsHidden = 0;  // set: phase 5's statistics job draws no statistics
    // The developer statistics overlay: drawn while on and not suppressed. Modes 1 and 2 are the
    // detail modes (2 shows budgets), 3 the compact mode; one switch per line of the overlay.
    uint8_t statsOverlayOn = 0;
    uint8_t statsOverlaySuppressed = 0;
    int32_t statsDisplayMode = 0;
    uint8_t statsLineA = 0;
    uint8_t statsLineB = 0;
    uint8_t statsLineE = 0;
    uint8_t statsLineWindow = 0;
    uint8_t statsLineC = 0;
    uint8_t statsLineD = 0;
    uint8_t statsLineTotal = 0;
    uint8_t statsLineCosts = 0;
    uint8_t statsLineStream = 0;
    uint8_t statsLineGraph = 0;
    uint8_t statsLineMemory = 0;
    uint8_t statsLinePending = 0;
    uint8_t statsLineSystem = 0;
    uint8_t statsLineRate = 0;
    uint8_t statsLineFooter = 0;
    // The overlay's title: the build note when one is set, else the identity text; the flag
    // picks the second of its two colours.
    char statsBuildNote[64] = {};
    uint8_t statsTitleAlternate = 0;
    uint8_t frameRequestFlag = 0;
    uint8_t skipViewDistanceUpdate = 0;
    // The render hand-over's switches: the snapshot starts its two jobs early, and the secondary
    // view pass takes its own values; the scene value and output byte the snapshot copies.
    uint8_t snapshotJobsEarly = 0;
    uint8_t secondViewOverride = 0;
    int32_t sceneValue = 0;
    uint8_t frameOutputByte = 0;
    int32_t requestEnable = 0;
    int32_t viewCount = 1;
    // The player's lighting option: nonzero shows effects on the lighting devices.
    int32_t lightingOption = 1;

    // What the progress screen asks of the application: its option queries, by key and by
    // group and item (no option of the game answers either), the option bytes that shorten,
    // lengthen or let the engine's record end a load, the session kind, and the loading
    // events posted to the state.
    virtual bool QueryOption(uint64_t key) const { return TestFeatureByHash(key, 0); }
    virtual bool QueryOption(int32_t /*group*/, int32_t /*item*/) const { return false; }
    uint8_t shortLoadOption = 0;
    uint8_t recordLoadOption = 0;
    uint8_t longLoadOption = 0;
    int32_t sessionKind = 0;
    int32_t loadingEvents = 0;

    // The count query: kind 0 counts the players, kind 1 the tracked owners (one point trail
    // each, at most 64); other kinds count nothing.
    int32_t GetCount(int32_t kind) const {
        return kind == 0 ? playerCount : kind == 1 ? trackedOwnerCount : 0;
    }
    int32_t playerCount = 1;
    int32_t trackedOwnerCount = 64;

    // The number of views the frame loops over; the frame asks again after every pass.
    int32_t GetViewCount(int32_t /*zero*/) const { return viewCount; }
    // The frame loop's name for frameFlags byte 1: the switch for the asynchronous late work.
    uint8_t& LateWorkAsync() { return frameFlags[1]; }
    uint8_t LateWorkAsync() const { return frameFlags[1]; }

    // The game build's marks: started at its first stage, built once every set-up has run.
    uint8_t buildStarted = 0;
    uint8_t built = 0;
    int32_t startNamesCalls = 0;
    int32_t startNamesMode = -1;  // the mode the listed start names were last taken up with
    AppBuildOptions build;

    // The start of a (new) build: the built mark is cleared until the build sets it again.
    static void BeginBuild(AppState* state);
    // Takes up the listed start names with the given mode.
    static void ApplyStartNames(AppState* state, int32_t mode);

    // While on, hits on an owner idle for over a minute spawn no impact effects.
    uint8_t impactGate = 0;
    bool IsImpactGateOn() const { return impactGate != 0; }
};

// Plain accessors that game code calls on service 0. The index must be 0, 1 or 2.
uint32_t* GetItemValueSlot(AppState* state, const int32_t* index);
bool TestItemBit(const AppState* state, uint32_t bit, const int32_t* index);
// The first bit of the fixed six-entry order set in the indexed item value, or -1.
int32_t GetItemPriorityBit(const AppState* state, const int32_t* index);

// Accumulated seconds times the clock scale, fraction dropped.
constexpr double kScaledClockFactor = 1000.0;
int64_t GetScaledClockValue(const AppState* state);
int64_t GetScaledClockValueB(const AppState* state);
void AddElapsedA(AppState* state, float seconds);
// Adds seconds divided by service 1's time scale; a scale of 0 or below adds them unscaled.
void AddScaledElapsedB(AppState* state, float seconds);
void ResetElapsedA(AppState* state);
void ResetElapsedB(AppState* state);

int32_t GetEventCounter(const AppState* state);
void AddEventCounter(AppState* state, int32_t delta);
uint8_t GetOptionByteLast(const AppState* state);
int32_t GetInfoWord(const AppState* state);
int32_t GetDebugChoice(const AppState* state);
